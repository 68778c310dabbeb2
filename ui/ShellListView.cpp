/*
 * Lists the files of one folder in a tree view, with a filter proxy between the view and the
 * file-system model. ShowFolder tells the filter the folder and then moves the view's root there;
 * the filter checks renames against that same folder. An edit in the view ends in the filter's
 * setData, which renames on disk itself instead of passing the edit to the model. The view's
 * indexes belong to the filter and must be mapped before the model can use them.
 */
#include "ui/ShellListView.h"

#include "platform/RenameEntry.h"
#include "ui/MessageDialogs.h"

#include <QDir>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSortFilterProxyModel>

// Leaves zip archives out when asked, shows nothing for a virtual folder, and renames in place
// itself, so that a refusal can say why.
class TShellListFilter : public QSortFilterProxyModel
{
public:
    explicit TShellListFilter(QObject* Parent)
        : QSortFilterProxyModel(Parent)
    {
    }

    void SetZipAsFiles(bool Value)
    {
        if (Value == FZipAsFiles)
            return;
        FZipAsFiles = Value;
        invalidateFilter();
    }
    // The folder whose files are shown: nothing outside it is ever renamed.
    void SetFolder(const QString& Folder) { FFolder = Folder; }
    void SetShowNothing(bool Value)
    {
        if (Value == FShowNothing)
            return;
        FShowNothing = Value;
        invalidateFilter();
    }

    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override
    {
        // The edited text is taken as a file name, so an edit of another column or role is
        // refused.
        if (Role != Qt::EditRole || Index.column() != 0)
            return false;
        auto* files = static_cast<QFileSystemModel*>(sourceModel());
        // checkIndex also refuses an index of another model, which mapToSource must not be given.
        if (!checkIndex(Index, CheckIndexOption::IndexIsValid) || FFolder.isEmpty())
            return false;
        const QModelIndex source = mapToSource(Index);
        // Only a file of the folder shown, whatever index is handed in.
        if (!source.isValid() || files->isDir(source) || source.parent() != files->index(FFolder))
            return false;
        const QString oldName = files->fileName(source);
        const QString newName = Value.toString();
        if (newName.isEmpty() || newName == oldName)
            return false;
        const QString& folder = FFolder;
        std::string reason;
        bool renamed = false;
        // A slash would turn the name into a path: "sub/a.txt" would move the file to another
        // folder instead of renaming it.
        if (newName.contains(QLatin1Char('/')) || newName == QLatin1String(".")
            || newName == QLatin1String(".."))
            reason = "Ein Dateiname darf kein \"/\" enthalten und nicht \".\" oder \"..\" sein.";
        else
            renamed = RenameEntry((folder + QLatin1Char('/') + oldName).toStdString(),
                (folder + QLatin1Char('/') + newName).toStdString(), reason);
        if (!renamed) {
            ErrorDialog(
                QStringLiteral("Die Datei \"%1\" kann nicht in \"%2\" umbenannt werden:\n%3")
                    .arg(oldName, newName, QString::fromStdString(reason)));
            return false;
        }
        // The model follows the folder's changes and shows the new name when it sees it.
        return true;
    }

protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override
    {
        if (FShowNothing)
            return false;
        if (FZipAsFiles)
            return true;
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex index = files->index(SourceRow, 0, SourceParent);
        // Folders pass whatever their name, because a proxy that drops a folder drops everything
        // below it: the files of "/data/old.zip/" could not be shown. A file "A.ZIP" is left out,
        // as case is ignored.
        return files->isDir(index)
            || !files->fileName(index).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    }

private:
    bool FZipAsFiles = false;
    // True at first, so the list stays empty until ShowFolder gets a folder.
    bool FShowNothing = true;
    QString FFolder;
};

TShellListView::TShellListView(QWidget* Parent)
    : QTreeView(Parent)
    , FFiles(new QFileSystemModel(this))
    , FFilter(new TShellListFilter(this))
{
    FFiles->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // A read-only model does not mark names as editable, and no editor would open, although the
    // filter does the renaming.
    FFiles->setReadOnly(false);
    FFilter->setSourceModel(FFiles);
    // The file-system model sorts by name itself; the filter keeps its order.
    FFilter->setDynamicSortFilter(false);
    setModel(FFilter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(false);
    FFiles->sort(0, Qt::AscendingOrder);
    // The selected row keeps its active colours while the window is inactive.
    QPalette shown = palette();
    shown.setColor(QPalette::Inactive, QPalette::Highlight,
        shown.color(QPalette::Active, QPalette::Highlight));
    shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
        shown.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(shown);
}

void TShellListView::ShowFolder(const QString& Folder)
{
    FFolder = Folder;
    FFilter->SetFolder(Folder);
    if (Folder.isEmpty()) {
        FFilter->SetShowNothing(true);
        return;
    }
    const QModelIndex source = FFiles->setRootPath(Folder);
    // Must come before mapFromSource: while the filter refuses every row, the folder maps to an
    // invalid index.
    FFilter->SetShowNothing(false);
    setRootIndex(FFilter->mapFromSource(source));
}

void TShellListView::SetShowHidden(bool Show)
{
    // Built anew from the base flags, so that Show false drops QDir::Hidden again.
    QDir::Filters filter = QDir::Files | QDir::NoDotAndDotDot;
    if (Show)
        filter |= QDir::Hidden;
    FFiles->setFilter(filter);
}

void TShellListView::SetZipAsFiles(bool Value) { FFilter->SetZipAsFiles(Value); }

int TShellListView::XWidth() const
{
    // At least 1, because WidthInX divides by it.
    return std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('X')));
}

int TShellListView::WidthInX() const { return width() / XWidth(); }

void TShellListView::SetColumnWidthsInX(int Name, int Size, int Type, int Date)
{
    const int x = XWidth();
    // The order must match the model's columns. With an X of 8 pixels, a Size of 12 gives 96
    // pixels.
    const int widths[] = { Name, Size, Type, Date };
    for (int column = 0; column < 4; ++column)
        header()->resizeSection(column, widths[column] * x);
}

// The model reads folders in the background, so the count can still be 0 just after ShowFolder.
int TShellListView::FileCount() const { return FFilter->rowCount(rootIndex()); }

// Compares the shown name exactly, case included; a file filtered out or not read yet gives an
// invalid index.
QModelIndex TShellListView::IndexOfFile(const QString& Name) const
{
    for (int row = 0; row < FFilter->rowCount(rootIndex()); ++row) {
        const QModelIndex index = FFilter->index(row, 0, rootIndex());
        if (index.data().toString() == Name)
            return index;
    }
    return QModelIndex();
}
