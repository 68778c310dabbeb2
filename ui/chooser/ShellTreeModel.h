#pragma once

// The folder tree of the directory chooser as an item model: one top node (the computer, the
// network, or a folder), below it the folders. The folders are read by Qt's file-system model,
// one of them for each volume below the top node, so that a slow or hanging volume holds up
// the reading of no other. Folders are read when first expanded and re-read only when asked
// (Refresh): the tree does not follow changes on its own. Hidden folders (names beginning
// with ".") are shown only on request; everything else is no folder of the tree (a zip file
// is a file, never a folder).

#include "platform/PathProbe.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemModel;

// The special roots, as the directory chooser names them.
extern const QString rfDesktop;
extern const QString rfPersonal;
extern const QString rfMyComputer;
extern const QString rfNetwork;

// The top node's captions of the computer and network roots.
extern const QString ComputerCaption;
extern const QString NetworkCaption;

class TShellTreeModel;

// One node of the tree. A virtual node (the computer, the network) is no folder of the file
// system and has no path.
class TShellNode
{
public:
    const QString& Name() const { return FName; }
    // The folder's path, without a trailing "/" (except for "/" itself); empty for a virtual node.
    const QString& Path() const { return FPath; }
    bool IsFileSystem() const { return !FPath.isEmpty(); }
    bool IsLink() const { return FIsLink; }
    // Nothing for the top node.
    const TShellNode* Parent() const { return FParent && FParent->FParent ? FParent : nullptr; }
    // 0 for the top node.
    int Level() const;
    bool Populated() const { return FPopulated; }
    // Its folders are being read (for the first time or anew).
    bool Reading() const { return FLoading; }
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    const TShellNode* Child(int Row) const
    {
        return FChildren[static_cast<std::size_t>(Row)].get();
    }

private:
    friend class TShellTreeModel;
    struct TReader;

    TShellNode* FParent = nullptr;
    int FRow = 0;
    QString FName;
    QString FPath;
    QIcon FIcon;
    bool FIsLink = false;
    bool FPopulated = false;
    bool FLoading = false;
    TReader* FReader = nullptr; // the reader of the volume this folder lies on
    std::vector<std::unique_ptr<TShellNode>> FChildren;
};

class TShellTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TShellTreeModel(QObject* Parent = nullptr);
    ~TShellTreeModel() override;

    // A special root or a folder path. Setting the root it has (compared without regard to
    // case) does nothing and returns false; another one rebuilds the tree below it.
    bool SetRoot(const QString& Root);
    const QString& Root() const { return FRoot; }

    // The question whether a volume's folder answers, asked off the window's thread before a
    // volume is read (the system's stat otherwise), for tests that need a file system that
    // never answers.
    void SetPathQuestion(TPathProbe::TQuestion Question);

    // Whether hidden folders are shown; changing it re-filters every folder read so far.
    void SetShowHidden(bool Show);
    bool ShowHidden() const { return FShowHidden; }

    QModelIndex TopIndex() const;
    const TShellNode* Node(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TShellNode* Node) const;

    // Where the search for Path (a clean absolute path) got to: the node of the path itself
    // (Complete), or the deepest node on its way, whose folders are still being read (Reading)
    // or among whose folders the next part of the path is not (Missing). Reading starts the
    // reading of that folder. Nothing when Path lies outside the tree's top node.
    enum class TSearch { Complete, Reading, Missing };
    struct TFound
    {
        const TShellNode* Node = nullptr;
        TSearch State = TSearch::Missing;
    };
    TFound Search(const QString& Path);

    // Reads the folders of the node at Index anew. Nothing for a virtual node or a folder
    // never read.
    void Refresh(const QModelIndex& Index);

    QModelIndex index(
        int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& Parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& Parent) const override;
    void fetchMore(const QModelIndex& Parent) override;

Q_SIGNALS:
    // The folders of the node with that path have been read (or read anew).
    void FolderRead(const QString& Path);

private:
    TShellNode* MutableNode(const QModelIndex& Index) const;
    void Build();
    TShellNode* AddChild(
        TShellNode* Parent, const QString& Name, const QString& Path, const QIcon& Icon);
    TShellNode::TReader* ReaderFor(const QString& RootPath);
    void AskReader(TShellNode::TReader* Reader);
    void ReaderAnswered(TShellNode::TReader* Reader, std::optional<bool> IsDirectory);
    void SetUpReader(TShellNode::TReader* Reader);
    void StartReading(TShellNode* Node);
    void MarkReading(TShellNode::TReader* Reader, const QString& Path);
    void FolderLoaded(TShellNode::TReader* Reader, const QString& Path);
    void ResyncReader(TShellNode::TReader* Reader);
    void Sync(TShellNode* Node);
    void SortChildren(TShellNode* Node);
    static TShellNode* ChildNamed(TShellNode* Node, const QString& Name);
    TShellNode* FindNode(TShellNode::TReader* Reader, const QString& Path) const;
    TShellNode* Volume(const QString& Path) const;

    QString FRoot;
    bool FShowHidden = false;
    TPathProbe::TQuestion FQuestion;
    // Holds the top node as its only child.
    std::unique_ptr<TShellNode> FInvisible;
    // Kept across rebuilds: a volume's reader is made once.
    std::map<QString, std::unique_ptr<TShellNode::TReader>> FReaders;
};
