#include "ui/chooser/ShellTreeView.h"

#include "ui/chooser/ShellIconProvider.h"
#include "ui/chooser/ShellListView.h"
#include "ui/chooser/ShellTreeModel.h"

#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>

TShellTreeView::TShellTreeView(QWidget* Parent)
    : QTreeView(Parent)
    , FModel(new TShellTreeModel(this))
{
    setModel(FModel);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(19);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionShown(this);
    connect(FModel, &TShellTreeModel::FolderRead, this, [this](const QString& Path) {
        if (FList && !FListPath.isEmpty() && Path == FListPath) {
            FListPath.clear();
            FList->ShowFolder(Path);
        }
        if (!FPendingPath.isEmpty())
            ContinuePending();
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FPendingPath.clear(); });
}

void TShellTreeView::SetRoot(const QString& Root)
{
    if (!FModel->SetRoot(Root))
        return;
    const QModelIndex top = FModel->TopIndex();
    SelectNode(FModel->Node(top));
    expand(top);
}

QString TShellTreeView::Root() const { return FModel->Root(); }

const TShellNode* TShellTreeView::Selected() const { return FModel->Node(currentIndex()); }

QString TShellTreeView::Path() const
{
    if (!FPendingPath.isEmpty())
        return FPendingPath;
    const TShellNode* node = Selected();
    return node ? node->Path() : QString();
}

bool TShellTreeView::SetPath(const QString& Path, bool Expand)
{
    RefreshSelected();
    const QString path = Path.isEmpty() ? Path : QDir::cleanPath(Path);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return false;
    const TShellTreeModel::TFound found = FModel->Search(path);
    if (!found.Node)
        return false;
    // Asked again for the same path, the node still opens when it was to open.
    FExpandPending = Expand || (FExpandPending && path == FPendingPath);
    FPendingPath = path;
    ContinuePending();
    return true;
}

void TShellTreeView::ContinuePending()
{
    const TShellTreeModel::TFound found = FModel->Search(FPendingPath);
    if (!found.Node) {
        FPendingPath.clear();
        return;
    }
    // Open the way so far, so that the user sees where the selection is going.
    for (QModelIndex index = FModel->IndexOf(found.Node->Parent()); index.isValid();
         index = index.parent())
        expand(index);
    if (found.State == TShellTreeModel::TSearch::Reading)
        return;
    FPendingPath.clear();
    // The node's folders are asked for before it is selected, so that the list knows they are
    // on their way.
    const QModelIndex index = FModel->IndexOf(found.Node);
    if (FExpandPending && FModel->canFetchMore(index))
        FModel->fetchMore(index);
    SelectNode(found.Node);
    if (FExpandPending)
        ExpandSelected();
    FExpandPending = false;
}

void TShellTreeView::SelectNode(const TShellNode* Node)
{
    const QModelIndex index = FModel->IndexOf(Node);
    FSelecting = true;
    setCurrentIndex(index);
    FSelecting = false;
    if (index.isValid())
        scrollTo(index);
}

void TShellTreeView::currentChanged(const QModelIndex& Current, const QModelIndex& Previous)
{
    QTreeView::currentChanged(Current, Previous);
    // A node chosen by the user ends a selection still on its way.
    if (!FSelecting)
        FPendingPath.clear();
    ShowInList();
    Q_EMIT SelectionChanged();
}

void TShellTreeView::RefreshSelected() { FModel->Refresh(currentIndex()); }

void TShellTreeView::MakeSelectedVisible()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TShellTreeView::ExpandSelected()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    // A view not laid out yet only marks the node open; its folders are read now.
    if (FModel->canFetchMore(index))
        FModel->fetchMore(index);
    expand(index);
}

void TShellTreeView::SetShowHidden(bool Show) { FModel->SetShowHidden(Show); }

void TShellTreeView::SetListView(TShellListView* List)
{
    FList = List;
    ShowInList();
}

void TShellTreeView::ShowInList()
{
    if (!FList)
        return;
    const TShellNode* node = Selected();
    FListPath.clear();
    // Both lists of a large folder arriving at once would hold up the window for the sum of
    // both: the files are read once the tree has its folders.
    if (node && node->Reading()) {
        FListPath = node->Path();
        return;
    }
    FList->ShowFolder(node ? node->Path() : QString());
}

void TShellTreeView::mousePressEvent(QMouseEvent* Event)
{
    // A right click selects the node under the mouse before its menu opens.
    if (Event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(Event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
    }
    QTreeView::mousePressEvent(Event);
}
