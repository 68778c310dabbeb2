#pragma once

// The shell tree of the directory chooser: the folder tree of TShellTreeModel with the
// operations the dialog needs of it. A path is selected as soon as the folders on its way have
// been read, without waiting in between; until then Path() already gives that path.

#include <QString>
#include <QTreeView>

class TShellListView;
class TShellNode;
class TShellTreeModel;

class TShellTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TShellTreeView(QWidget* Parent = nullptr);

    TShellTreeModel* ShellModel() const { return FModel; }

    // A special root (rfDesktop, rfPersonal, rfMyComputer, rfNetwork) or a folder path.
    // Setting the root it has (ignoring case) does nothing; another one rebuilds the tree,
    // selects its top node and opens it one level.
    void SetRoot(const QString& Root);
    QString Root() const;

    // The path of the selected folder (empty for a virtual one), or the path being selected.
    QString Path() const;
    // Refreshes the node selected so far, then selects the node of Path below the current
    // root, opening the nodes on the way. False (and nothing selected anew) when Path does not
    // lie below the root. A path whose end is not found selects the deepest folder found.
    // With Expand the node is opened one level once it is selected.
    bool SetPath(const QString& Path, bool Expand = false);
    bool SelectionPending() const { return !FPendingPath.isEmpty(); }

    const TShellNode* Selected() const;
    // Re-reads the folders of the selected node; nothing without one.
    void RefreshSelected();
    // Scrolls the selected node into view.
    void MakeSelectedVisible();
    void ExpandSelected();

    // Shows hidden folders (names beginning with ".") or not.
    void SetShowHidden(bool Show);
    // Zip archives are no folders here; the setting is kept for the dialog's interface.
    void SetZipAsFolders(bool Value) { FZipAsFolders = Value; }
    bool ZipAsFolders() const { return FZipAsFolders; }

    // While linked, the list shows the files of the selected folder.
    void SetListView(TShellListView* List);
    TShellListView* ListView() const { return FList; }

Q_SIGNALS:
    // The selected node changed (by the user or by the program).
    void SelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;

private:
    void ContinuePending();
    void SelectNode(const TShellNode* Node);
    void ShowInList();

    TShellTreeModel* FModel = nullptr;
    TShellListView* FList = nullptr;
    QString FPendingPath;
    // The folder the list is to show once the tree has read its folders.
    QString FListPath;
    bool FSelecting = false;
    bool FExpandPending = false;
    bool FZipAsFolders = true;
};
