#include "ui/chooser/ShellListView.h"

#include "platform/RenameEntry.h"
#include "ui/chooser/ShellIconProvider.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QDir>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

bool IsZip(const QString& Name)
{
    return Name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// Renames through the list itself, so that a refusal can say why; Qt's model would only refuse.
class TRenameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TRenameDelegate(TShellListView* List)
        : QStyledItemDelegate(List)
        , FList(List)
    {
    }

    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(Editor))
            FList->RenameFile(Index, edit->text());
    }

protected:
    // Enter in the editor ends the renaming: the editor claims the key before any shortcut of
    // the window (the chooser's Enter closes it), and the delegate then takes it as usual.
    bool eventFilter(QObject* Editor, QEvent* Event) override
    {
        if (Event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Event->accept();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Editor, Event);
    }

private:
    TShellListView* FList;
};

} // namespace

TShellListView::TShellListView(QWidget* Parent)
    : QTreeView(Parent)
    , FFiles(new QFileSystemModel(this))
{
    FFiles->setIconProvider(ShellIcons());
    FFiles->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Editable, but the names are changed by RenameFile only.
    FFiles->setReadOnly(false);
    FFiles->sort(0, Qt::AscendingOrder);
    // The model itself, without a filter model between: a folder of 10,000 files arrives in
    // one piece, and every layer over it holds up the window longer.
    setModel(FFiles);
    setItemDelegate(new TRenameDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(false);
    KeepSelectionShown(this);

    connect(FFiles, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& Folder, int First, int Last) {
            if (Folder == rootIndex())
                HideRows(First, Last);
        });
    connect(FFiles, &QAbstractItemModel::layoutChanged, this, [this] { HideAllRows(); });
}

void TShellListView::ShowFolder(const QString& Folder)
{
    FFolder = Folder;
    if (!Folder.isEmpty())
        setRootIndex(FFiles->setRootPath(Folder));
    HideAllRows();
}

void TShellListView::HideRows(int First, int Last)
{
    const QModelIndex root = rootIndex();
    for (int row = First; row <= Last; ++row) {
        const QModelIndex index = FFiles->index(row, 0, root);
        // The model lists the folders it was shown before (the way to every folder set as
        // its root) whatever its filter says: the list is of files only.
        const bool hide = FFolder.isEmpty() || FFiles->isDir(index)
            || (!FZipAsFiles && IsZip(index.data().toString()));
        if (hide != isRowHidden(row, root))
            setRowHidden(row, root, hide);
    }
}

void TShellListView::HideAllRows() { HideRows(0, FFiles->rowCount(rootIndex()) - 1); }

void TShellListView::SetShowHidden(bool Show)
{
    QDir::Filters filter = QDir::Files | QDir::NoDotAndDotDot;
    if (Show)
        filter |= QDir::Hidden;
    FFiles->setFilter(filter);
}

void TShellListView::SetZipAsFiles(bool Value)
{
    FZipAsFiles = Value;
    HideAllRows();
}

int TShellListView::XWidth() const
{
    return std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('X')));
}

int TShellListView::WidthInX() const { return width() / XWidth(); }

void TShellListView::SetColumnWidthsInX(int Name, int Size, int Type, int Date)
{
    const int x = XWidth();
    const int widths[] = { Name, Size, Type, Date };
    for (int column = 0; column < 4; ++column)
        header()->resizeSection(column, widths[column] * x);
}

int TShellListView::FileCount() const
{
    if (FFolder.isEmpty())
        return 0;
    int count = 0;
    for (int row = 0; row < FFiles->rowCount(rootIndex()); ++row)
        if (!isRowHidden(row, rootIndex()))
            ++count;
    return count;
}

QModelIndex TShellListView::IndexOfFile(const QString& Name) const
{
    if (FFolder.isEmpty())
        return QModelIndex();
    for (int row = 0; row < FFiles->rowCount(rootIndex()); ++row) {
        const QModelIndex index = FFiles->index(row, 0, rootIndex());
        if (!isRowHidden(row, rootIndex()) && index.data().toString() == Name)
            return index;
    }
    return QModelIndex();
}

bool TShellListView::RenameFile(const QModelIndex& Index, const QString& NewName)
{
    // Only a file of the folder shown, whatever index is handed in.
    if (FFolder.isEmpty() || !Index.isValid() || Index.model() != FFiles || FFiles->isDir(Index)
        || Index.parent() != FFiles->index(FFolder))
        return false;
    const QString oldName = FFiles->fileName(Index);
    if (NewName.isEmpty() || NewName == oldName)
        return false;
    std::string reason;
    bool renamed = false;
    if (NewName.contains(QLatin1Char('/')) || NewName == QLatin1String(".")
        || NewName == QLatin1String(".."))
        reason = "Ein Dateiname darf kein \"/\" enthalten und nicht \".\" oder \"..\" sein.";
    else {
        int error = 0;
        renamed = RenameEntry((FFolder + QLatin1Char('/') + oldName).toStdString(),
            (FFolder + QLatin1Char('/') + NewName).toStdString(), error);
        if (!renamed)
            reason = RenameReasonText(error);
    }
    if (!renamed) {
        ErrorDialog(QStringLiteral("Die Datei \"%1\" kann nicht in \"%2\" umbenannt werden:\n%3")
                        .arg(oldName, NewName, QString::fromStdString(reason)));
        return false;
    }
    // The model follows the folder's changes and shows the new name when it sees it.
    return true;
}

#include "ShellListView.moc"
