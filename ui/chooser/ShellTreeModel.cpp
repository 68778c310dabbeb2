/*
 * Builds a tree of folders for a Qt view and reads each folder only when it is asked for. A node
 * points to the reader of its volume; the reader first has the volume checked in the background,
 * then sets up a QFileSystemModel. StartReading leads either straight to Sync or through
 * ReaderAnswered and FolderLoaded to it, and Sync copies the model's rows into child nodes, sorts
 * them and leaves FolderRead to be emitted by its caller. Readers outlive a change of root, so
 * answers are matched to nodes by path and not by pointer.
 */
#include "ui/chooser/ShellTreeModel.h"

#include "lib/ShellHelpers.h"
#include "platform/PathProbe.h"
#include "platform/Volumes.h"
#include "ui/chooser/DirectoryCheck.h"
#include "ui/chooser/ShellIconProvider.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <utility>

// Build compares the root with these names regardless of case; any other text is taken as a path.
// rfDesktop and rfPersonal stand for one real folder, rfMyComputer and rfNetwork for a virtual
// node with volumes below it.
const QString rfDesktop = QStringLiteral("rfDesktop");
const QString rfPersonal = QStringLiteral("rfPersonal");
const QString rfMyComputer = QStringLiteral("rfMyComputer");
const QString rfNetwork = QStringLiteral("rfNetwork");
const QString ComputerCaption = QStringLiteral("Computer");
const QString NetworkCaption = QStringLiteral("Netzwerk");

// The file-system model that reads the folders of one volume.
struct TShellNode::TReader
{
    // Only Ready has a Model. Missing and NoAnswer are not final: StartReading asks again in every
    // state but Ready, and AskReader ignores the call while the state is Asking.
    enum class TState { Unknown, Asking, Ready, Missing, NoAnswer };
    QString RootPath;
    TState State = TState::Unknown;
    // Whether the volume's folder answers, asked before Qt's model is set up.
    std::unique_ptr<TDirectoryCheck> Check;
    // Paths instead of node pointers, because SetRoot may delete the nodes before the answer
    // arrives.
    QSet<QString> Waiting; // folders to read once the volume has answered
    std::unique_ptr<QFileSystemModel> Model;
    QSet<QString> Reading; // folders asked for and not yet read
    // Started by MarkReading for the first outstanding folder only, so it gives the age of the
    // whole batch; the destructor compares it with MountAnswerTimeoutMs.
    QElapsedTimer ReadingSince; // since Reading was last empty
    // Kept when the tree is rebuilt: a new node for such a path is filled from the model at once,
    // without waiting for a signal that would not come again.
    QSet<QString> Read; // folders the model has finished reading
    // Set while a ResyncReader call is queued, so that several layout changes in a row cause one
    // comparison.
    bool ResyncPending = false;
};

namespace {

// Gives every path one spelling, "/a/b/" becoming "/a/b", since paths serve as keys in the
// readers' sets and are compared as text.
QString CleanPath(const QString& Path) { return Path.isEmpty() ? Path : QDir::cleanPath(Path); }

// Compares whole path parts: "/home/ab" is not below "/home/a", because the character after the
// prefix is "b" and not "/". That character exists whenever it is looked at, as a path that starts
// with Folder and differs from it is longer.
bool IsAtOrBelow(const QString& Path, const QString& Folder)
{
    // "/" already ends in the separator, so the test below would look at the "h" of "/home" and
    // fail.
    if (Folder == QLatin1String("/"))
        return Path.startsWith(QLatin1Char('/'));
    return Path == Folder
        || (Path.startsWith(Folder) && Path.at(Folder.size()) == QLatin1Char('/'));
}

QDir::Filters FolderFilter(bool ShowHidden)
{
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (ShowHidden)
        filter |= QDir::Hidden;
    return filter;
}

QString DesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a desktop folder the desktop is the home folder, as file managers show it.
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return QDir::homePath();
    return CleanPath(desktop);
}

// Falls back to the home folder when no documents folder is known.
QString DocumentsFolder()
{
    const QString documents = QString::fromStdString(GetShellFolderPath(CSIDL_PERSONAL));
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Created at the first call and not at program start, when the application object does not exist
// yet.
const QFileIconProvider& Icons()
{
    static const QFileIconProvider provider;
    return provider;
}

} // namespace

// Counts the ancestors without the invisible root, the only node that has no parent: the top node
// has level 0, its children level 1.
int TShellNode::Level() const
{
    int level = 0;
    for (const TShellNode* node = FParent; node && node->FParent; node = node->FParent)
        ++level;
    return level;
}

TShellTreeModel::TShellTreeModel(QObject* Parent)
    : QAbstractItemModel(Parent)
    , FQuestion(IsDirectory)
    , FInvisible(std::make_unique<TShellNode>())
{
    // The invisible parent of the top node always knows its one child.
    FInvisible->FPopulated = true;
}

TShellTreeModel::~TShellTreeModel()
{
    // A reader still waiting for a hanging file system would wait for it on destruction; it
    // is left to the system instead. One that reads a folder just now finishes first.
    for (auto& reader : FReaders)
        if (!reader.second->Reading.isEmpty()
            && reader.second->ReadingSince.elapsed() > MountAnswerTimeoutMs)
            static_cast<void>(reader.second->Model.release());
}

// Returns false and leaves the tree alone when this root is already built. The child count is part
// of the test so that the first call builds even if Root equals the initial FRoot. A rebuild
// deletes all nodes, hence the model reset around it, but keeps the readers and what they have
// read.
bool TShellTreeModel::SetRoot(const QString& Root)
{
    if (FInvisible->FChildren.size() == 1 && Root.compare(FRoot, Qt::CaseInsensitive) == 0)
        return false;
    FRoot = Root;
    beginResetModel();
    FInvisible->FChildren.clear();
    Build();
    endResetModel();
    return true;
}

// Makes either a virtual top node with one child per volume or a single top node for a real
// folder. The mount table is read here only, so volumes mounted later appear after the next build.
// Must run inside a model reset, as AddChild sends no signals.
void TShellTreeModel::Build()
{
    if (FRoot.compare(rfMyComputer, Qt::CaseInsensitive) == 0) {
        TShellNode* top = AddChild(FInvisible.get(), ComputerCaption, QString(),
            Icons().icon(QFileIconProvider::Computer));
        AddChild(top, QStringLiteral("Dateisystem"), QStringLiteral("/"),
            Icons().icon(QFileIconProvider::Drive));
        const QString home = CleanPath(QDir::homePath());
        // With "/" as home folder the entry would repeat the "Dateisystem" node.
        if (home != QLatin1String("/"))
            AddChild(top, QStringLiteral("Persönlicher Ordner"), home,
                QIcon::fromTheme(
                    QStringLiteral("user-home"), Icons().icon(QFileIconProvider::Folder)));
        for (const TVolume& volume : DriveVolumes(ReadMountTable()))
            AddChild(top, QString::fromStdString(volume.Name), QString::fromStdString(volume.Path),
                Icons().icon(QFileIconProvider::Drive));
        // A virtual node has no reader and nothing to fetch; marked populated, it has an expander
        // only if it has children.
        top->FPopulated = true;
        return;
    }
    if (FRoot.compare(rfNetwork, Qt::CaseInsensitive) == 0) {
        TShellNode* top = AddChild(
            FInvisible.get(), NetworkCaption, QString(), Icons().icon(QFileIconProvider::Network));
        for (const TVolume& volume : NetworkVolumes(ReadMountTable()))
            AddChild(top, QString::fromStdString(volume.Name), QString::fromStdString(volume.Path),
                QIcon::fromTheme(
                    QStringLiteral("folder-remote"), Icons().icon(QFileIconProvider::Network)));
        top->FPopulated = true;
        return;
    }
    QString path;
    if (FRoot.compare(rfDesktop, Qt::CaseInsensitive) == 0)
        path = DesktopFolder();
    else if (FRoot.compare(rfPersonal, Qt::CaseInsensitive) == 0)
        path = DocumentsFolder();
    else
        path = CleanPath(FRoot);
    // QFileInfo gives an empty file name for "/", which would leave the top node without a
    // caption.
    const QString name = path == QLatin1String("/") ? path : QFileInfo(path).fileName();
    AddChild(FInvisible.get(), name, path, Icons().icon(QFileIconProvider::Folder));
}

// Appends without notifying views: the caller brackets it with a model reset (Build) or a row
// insertion (Sync). The returned pointer stays valid when FChildren grows or is reordered, because
// the vector holds owning pointers and the node itself does not move.
TShellNode* TShellTreeModel::AddChild(
    TShellNode* Parent, const QString& Name, const QString& Path, const QIcon& Icon)
{
    auto node = std::make_unique<TShellNode>();
    node->FParent = Parent;
    node->FRow = static_cast<int>(Parent->FChildren.size());
    node->FName = Name;
    node->FPath = Path;
    node->FIcon = Icon;
    // Below a virtual node and at the top each volume has a reader of its own; deeper
    // folders share the one of their volume.
    if (!Path.isEmpty())
        node->FReader = Parent->FReader ? Parent->FReader : ReaderFor(Path);
    Parent->FChildren.push_back(std::move(node));
    return Parent->FChildren.back().get();
}

// Finds or creates the reader of a root path. Readers stay in FReaders when the tree is rebuilt,
// which is why nodes and the callbacks of the checks and models may hold plain pointers to them.
TShellNode::TReader* TShellTreeModel::ReaderFor(const QString& RootPath)
{
    auto& reader = FReaders[RootPath];
    if (!reader) {
        reader = std::make_unique<TShellNode::TReader>();
        reader->RootPath = RootPath;
    }
    return reader.get();
}

// Hands the question to the checks that exist already; those made later get it from FQuestion in
// AskReader.
void TShellTreeModel::SetPathQuestion(TPathProbe::TQuestion Question)
{
    FQuestion = std::move(Question);
    for (auto& reader : FReaders)
        if (reader.second->Check)
            reader.second->Check->SetQuestion(FQuestion);
}

void TShellTreeModel::AskReader(TShellNode::TReader* Reader)
{
    // Qt's model looks at the volume's folder on this thread when it is set up: first the
    // volume is asked, off this thread, whether it answers at all.
    if (Reader->State == TShellNode::TReader::TState::Asking)
        return;
    if (!Reader->Check) {
        Reader->Check = std::make_unique<TDirectoryCheck>(TDirectoryCheck::TPatience::GivesUp);
        Reader->Check->SetQuestion(FQuestion);
    }
    // Set before Ask, so that an answer delivered during the call would not be overwritten by
    // Asking.
    Reader->State = TShellNode::TReader::TState::Asking;
    Reader->Check->Ask(Reader->RootPath,
        [this, Reader](std::optional<bool> IsDirectory) { ReaderAnswered(Reader, IsDirectory); });
}

// Takes the volume's answer, an empty optional meaning that none came, and continues with the
// folders that waited for it.
void TShellTreeModel::ReaderAnswered(TShellNode::TReader* Reader, std::optional<bool> IsDirectory)
{
    using TState = TShellNode::TReader::TState;
    Reader->State = !IsDirectory ? TState::NoAnswer
        : *IsDirectory           ? TState::Ready
                                 : TState::Missing;
    if (Reader->State == TState::Ready)
        SetUpReader(Reader);
    // Emptied before the loop, because a receiver of FolderRead may start another read and so
    // insert into Waiting while the old set is being walked.
    const QSet<QString> waiting = std::exchange(Reader->Waiting, {});
    for (const QString& path : waiting) {
        // The tree may have been built anew meanwhile: its node of that path, if it still
        // waits for its folders.
        TShellNode* node = FindNode(Reader, path);
        if (!node || !node->FLoading || node->FPopulated)
            continue;
        // StartReading returns at once for a node that is loading, so the flag must go first.
        // After NoAnswer nothing else happens: the node can be fetched again, and no FolderRead is
        // sent for it.
        node->FLoading = false;
        if (Reader->State == TState::Ready) {
            StartReading(node);
        } else if (Reader->State == TState::Missing) {
            // A volume that is gone has no folders; one that does not answer is asked again
            // at the next attempt.
            node->FPopulated = true;
            const QModelIndex index = IndexOf(node);
            // The node is now populated and empty, so hasChildren turns from true to false; the
            // signal makes views look at the row again.
            Q_EMIT dataChanged(index, index);
            Q_EMIT FolderRead(node->FPath);
        }
    }
}

// Call only once the volume has answered, since setRootPath touches the folder on this thread. The
// model does not watch for changes, so a folder that was read keeps its entries until Refresh.
void TShellTreeModel::SetUpReader(TShellNode::TReader* Reader)
{
    auto model = std::make_unique<QFileSystemModel>();
    model->setOption(QFileSystemModel::DontWatchForChanges);
    model->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    model->setIconProvider(ShellIcons());
    model->setFilter(FolderFilter(FShowHidden));
    model->setRootPath(Reader->RootPath);
    connect(model.get(), &QFileSystemModel::directoryLoaded, this,
        [this, Reader](const QString& Path) { FolderLoaded(Reader, Path); });
    // Re-filtering and sorting change the rows of Qt's model under a layout change; the
    // tree then compares its folders with them again.
    connect(model.get(), &QAbstractItemModel::layoutChanged, this, [this, Reader] {
        if (Reader->ResyncPending)
            return;
        Reader->ResyncPending = true;
        // Runs from the event loop, after Qt's model has finished its change and its rows can be
        // read again.
        QTimer::singleShot(0, this, [this, Reader] { ResyncReader(Reader); });
    });
    Reader->Model = std::move(model);
}

// Readers without a model take the setting from FShowHidden when SetUpReader runs. For the others
// the new filter leads through layoutChanged to ResyncReader, which adds or removes the hidden
// folders.
void TShellTreeModel::SetShowHidden(bool Show)
{
    if (Show == FShowHidden)
        return;
    FShowHidden = Show;
    for (auto& reader : FReaders)
        if (reader.second->Model)
            reader.second->Model->setFilter(FolderFilter(Show));
}

// Invalid until SetRoot has built a tree.
QModelIndex TShellTreeModel::TopIndex() const { return index(0, 0); }

// Maps an invalid index to the invisible root, as Qt uses one for the parent of the top rows.
// Node() gives null for it instead, so that callers never get hold of the invisible root.
TShellNode* TShellTreeModel::MutableNode(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return FInvisible.get();
    return static_cast<TShellNode*>(Index.internalPointer());
}

const TShellNode* TShellTreeModel::Node(const QModelIndex& Index) const
{
    return Index.isValid() ? MutableNode(Index) : nullptr;
}

// Trusts FRow to be the node's position in its parent's FChildren. Whoever removes or moves
// children must renumber them, as Sync and SortChildren do.
QModelIndex TShellTreeModel::IndexOf(const TShellNode* Node) const
{
    if (!Node || Node == FInvisible.get())
        return QModelIndex();
    return createIndex(Node->FRow, 0, const_cast<TShellNode*>(Node));
}

QModelIndex TShellTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    const TShellNode* parent = MutableNode(Parent);
    if (Column != 0 || Row < 0 || Row >= parent->ChildCount())
        return QModelIndex();
    return createIndex(Row, 0, parent->FChildren[static_cast<std::size_t>(Row)].get());
}

QModelIndex TShellTreeModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    return IndexOf(MutableNode(Child)->FParent);
}

int TShellTreeModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.column() > 0 ? 0 : MutableNode(Parent)->ChildCount();
}

int TShellTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TShellTreeModel::data(const QModelIndex& Index, int Role) const
{
    const TShellNode* node = Node(Index);
    if (!node)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        return node->FName;
    case Qt::DecorationRole:
        return node->FIcon;
    case Qt::ToolTipRole:
        return node->FPath;
    default:
        return QVariant();
    }
}

// An unread folder claims to have children, so that the view offers to expand it without any
// reading; the expander goes if the folder turns out to be empty.
bool TShellTreeModel::hasChildren(const QModelIndex& Parent) const
{
    const TShellNode* node = MutableNode(Parent);
    if (!node->FPopulated)
        return node->IsFileSystem();
    return !node->FChildren.empty();
}

// False while a read is under way, which keeps a view from asking for the same folder again and
// again.
bool TShellTreeModel::canFetchMore(const QModelIndex& Parent) const
{
    const TShellNode* node = MutableNode(Parent);
    return node->IsFileSystem() && !node->FPopulated && !node->FLoading;
}

void TShellTreeModel::fetchMore(const QModelIndex& Parent)
{
    TShellNode* node = MutableNode(Parent);
    if (node->IsFileSystem() && !node->FPopulated)
        StartReading(node);
}

// Fills the node at once if the model knows the folder or cannot find it, and otherwise leaves it
// loading until ReaderAnswered or FolderLoaded continues. FolderRead may therefore be emitted
// before this returns, and callers must test FPopulated afterwards.
void TShellTreeModel::StartReading(TShellNode* Node)
{
    if (Node->FLoading)
        return;
    TShellNode::TReader* reader = Node->FReader;
    if (reader->State != TShellNode::TReader::TState::Ready) {
        // Read once the volume has answered.
        Node->FLoading = true;
        reader->Waiting.insert(Node->FPath);
        AskReader(reader);
        return;
    }
    QFileSystemModel* model = reader->Model.get();
    const QModelIndex source = model->index(Node->FPath);
    // The volume's model does not find the folder: it counts as read and empty, so that a search
    // does not wait for it.
    if (!source.isValid()) {
        Node->FPopulated = true;
        Q_EMIT FolderRead(Node->FPath);
        return;
    }
    if (reader->Read.contains(Node->FPath)) {
        // Read by this volume's model before (in an earlier tree of the same volume).
        Sync(Node);
        Q_EMIT FolderRead(Node->FPath);
        return;
    }
    // Either asked for now or already on its way (the model reads its root at once).
    Node->FLoading = true;
    MarkReading(reader, Node->FPath);
    // If the model is reading the folder already there is nothing to fetch, and its
    // directoryLoaded signal ends this request as well.
    if (model->canFetchMore(source))
        model->fetchMore(source);
}

// Reads a folder again that was read before; one that is unread or loading is skipped, as its
// entries are still to come. The old children stay visible until FolderLoaded compares them with
// the new entries.
void TShellTreeModel::Refresh(const QModelIndex& Index)
{
    TShellNode* node = Index.isValid() ? MutableNode(Index) : nullptr;
    if (!node || !node->IsFileSystem() || !node->FPopulated || node->FLoading)
        return;
    TShellNode::TReader* reader = node->FReader;
    if (!reader->Model)
        return;
    // Qt's model reads a folder once; it reads it again when the folder is made its root
    // after it was marked unread, which happens to the old root when the root moves away.
    QFileSystemModel* model = reader->Model.get();
    if (model->rootPath() != node->FPath)
        model->setRootPath(node->FPath);
    node->FLoading = true;
    MarkReading(reader, node->FPath);
    // Without this, StartReading would take the old entries for current if the tree were rebuilt
    // before the new ones arrive.
    reader->Read.remove(node->FPath);
    // The folder is the root at this point, so moving away marks it unread and moving back reads
    // it.
    model->setRootPath(QString());
    model->setRootPath(node->FPath);
}

void TShellTreeModel::MarkReading(TShellNode::TReader* Reader, const QString& Path)
{
    if (Reader->Reading.isEmpty())
        Reader->ReadingSince.start();
    Reader->Reading.insert(Path);
}

// Records the path even when the present tree has no node for it, so that a later tree can use the
// entries without another read.
void TShellTreeModel::FolderLoaded(TShellNode::TReader* Reader, const QString& Path)
{
    Reader->Read.insert(CleanPath(Path));
    Reader->Reading.remove(CleanPath(Path));
    TShellNode* node = FindNode(Reader, CleanPath(Path));
    if (!node)
        return;
    node->FLoading = false;
    Sync(node);
    Q_EMIT FolderRead(node->FPath);
}

// Syncs every populated node of this reader, parents first. Children are put on the stack only
// after their parent's Sync, which may delete some of them; it touches no other node that is
// already waiting there.
void TShellTreeModel::ResyncReader(TShellNode::TReader* Reader)
{
    Reader->ResyncPending = false;
    std::vector<TShellNode*> pending;
    if (!FInvisible->FChildren.empty())
        pending.push_back(FInvisible->FChildren.front().get());
    while (!pending.empty()) {
        TShellNode* node = pending.back();
        pending.pop_back();
        if (node->FReader == Reader && node->FPopulated)
            Sync(node);
        for (const auto& child : node->FChildren)
            if (child->FPopulated || !child->FReader)
                pending.push_back(child.get());
    }
}

// Brings the children in line with the rows of Qt's model and keeps the nodes whose names remain,
// with all that was read below them. With children a, b, c and entries b, c, d, it removes row 0,
// renumbers b and c to 0 and 1, and inserts d at row 2. Needs a reader with a model.
void TShellTreeModel::Sync(TShellNode* Node)
{
    QFileSystemModel* model = Node->FReader->Model.get();
    const QModelIndex source = model->index(Node->FPath);
    QHash<QString, bool> entries; // name -> is a link
    const int count = model->rowCount(source);
    entries.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QModelIndex child = model->index(row, 0, source);
        entries.insert(model->fileName(child), model->fileInfo(child).isSymLink());
    }

    const QModelIndex parent = IndexOf(Node);
    // Folders that are gone, from the last one back so that the rows stay valid.
    for (int row = Node->ChildCount() - 1; row >= 0; --row) {
        TShellNode* child = Node->FChildren[static_cast<std::size_t>(row)].get();
        if (entries.contains(child->FName))
            continue;
        beginRemoveRows(parent, row, row);
        Node->FChildren.erase(Node->FChildren.begin() + row);
        // Done before endRemoveRows, after which views ask for indexes that are made from FRow.
        for (int later = row; later < Node->ChildCount(); ++later)
            Node->FChildren[static_cast<std::size_t>(later)]->FRow = later;
        endRemoveRows();
    }
    // Looking up each entry with ChildNamed instead would walk all children for every entry.
    QHash<QString, TShellNode*> known;
    known.reserve(Node->ChildCount());
    for (const auto& child : Node->FChildren)
        known.insert(child->FName, child.get());
    QStringList added;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        if (const auto found = known.constFind(entry.key()); found != known.cend())
            found.value()->FIsLink = entry.value();
        else
            added << entry.key();
    }
    if (!added.isEmpty()) {
        const int first = Node->ChildCount();
        // The last row is included: 3 children and 2 new names give rows 3 to 4. The names come in
        // the arbitrary order of the hash, and SortChildren puts them in place afterwards.
        beginInsertRows(parent, first, first + static_cast<int>(added.size()) - 1);
        // Avoids "//usr" below the root folder; paths must match the cleaned ones the reader
        // reports.
        const QString prefix =
            Node->FPath == QLatin1String("/") ? Node->FPath : Node->FPath + QLatin1Char('/');
        for (const QString& name : added) {
            TShellNode* child =
                AddChild(Node, name, prefix + name, Icons().icon(QFileIconProvider::Folder));
            child->FIsLink = entries.value(name);
        }
        endInsertRows();
    }
    Node->FPopulated = true;
    SortChildren(Node);
}

// Sorts by name without regard to case and with numbers by value, "Teil 2" before "Teil 10". Names
// the collator finds equal are ordered by their plain text, so the order does not depend on how
// the entries arrived.
void TShellTreeModel::SortChildren(TShellNode* Node)
{
    auto& children = Node->FChildren;
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(children.size());
    for (const auto& child : children)
        keys.push_back(collator.sortKey(child->FName));
    // Holds for each new row the old row of its child: b, c, a gives 2, 0, 1. Sorting positions
    // leaves the children in place until views have been told of the change.
    std::vector<std::size_t> order(children.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) {
        const int compared = keys[A].compare(keys[B]);
        return compared != 0 ? compared < 0 : children[A]->FName < children[B]->FName;
    });
    // A list already in order sends no layout signals and spares the views the work.
    bool sorted = true;
    for (std::size_t i = 0; i < order.size() && sorted; ++i)
        sorted = order[i] == i;
    if (sorted)
        return;

    const QModelIndex parent = IndexOf(Node);
    Q_EMIT layoutAboutToBeChanged({ QPersistentModelIndex(parent) }, VerticalSortHint);
    std::vector<std::unique_ptr<TShellNode>> reordered;
    reordered.reserve(children.size());
    for (std::size_t i : order)
        reordered.push_back(std::move(children[i]));
    children = std::move(reordered);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->FRow = static_cast<int>(i);
    // Selections and expanded folders hang on persistent indexes, which have to be moved between
    // the two layout signals. Each carries its node's pointer, so the new row is read from the
    // node; indexes in other folders come out unchanged.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const TShellNode* node = MutableNode(index);
        after << createIndex(node->FRow, index.column(), index.internalPointer());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({ QPersistentModelIndex(parent) }, VerticalSortHint);
}

// Finds the node from which a path can be followed down, or null if the tree does not cover it.
// Under a virtual top the longest matching path wins: "/home/me/x" belongs to "/home/me" and not
// to "/".
TShellNode* TShellTreeModel::Volume(const QString& Path) const
{
    if (FInvisible->FChildren.empty())
        return nullptr;
    TShellNode* top = FInvisible->FChildren.front().get();
    if (top->IsFileSystem())
        return IsAtOrBelow(Path, top->FPath) ? top : nullptr;
    // The volume whose folder holds the path most closely: the home folder rather than "/".
    TShellNode* best = nullptr;
    for (const auto& volume : top->FChildren)
        if (IsAtOrBelow(Path, volume->FPath)
            && (!best || volume->FPath.size() > best->FPath.size()))
            best = volume.get();
    return best;
}

// Compares names exactly, case included, and knows only the children read so far.
TShellNode* TShellTreeModel::ChildNamed(TShellNode* Node, const QString& Name)
{
    for (const auto& child : Node->FChildren)
        if (child->FName == Name)
            return child.get();
    return nullptr;
}

// Finds the node of a path among those filled by the given reader. With volumes "/" and
// "/home/me", the folder "/home/me" can be in the tree twice; an answer from the reader of "/"
// must go to the node below "/", though Volume prefers the other.
TShellNode* TShellTreeModel::FindNode(TShellNode::TReader* Reader, const QString& Path) const
{
    TShellNode* node = Volume(Path);
    if (!node || node->FReader != Reader) {
        // Another volume holds the path more closely, but this reader read it: search below
        // the volume of this reader.
        node = nullptr;
        if (!FInvisible->FChildren.empty()) {
            TShellNode* top = FInvisible->FChildren.front().get();
            if (top->FReader == Reader)
                node = top;
            for (const auto& volume : top->FChildren)
                if (volume->FReader == Reader)
                    node = volume.get();
        }
        if (!node || !IsAtOrBelow(Path, node->FPath))
            return nullptr;
    }
    // Leaves "usr/lib" below "/" but "/x/y" below "/home/me"; skipping empty parts makes both
    // work. An empty rest yields the volume node itself.
    const QString rest = Path.mid(node->FPath.size());
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        node = ChildNamed(node, part);
        if (!node)
            return nullptr;
    }
    return node;
}

// Follows a path as far as folders are read and starts the read it is missing. Reading comes with
// the deepest node reached, and the caller can search again after FolderRead, getting further each
// time. The last folder is found but not read itself.
TShellTreeModel::TFound TShellTreeModel::Search(const QString& Path)
{
    const QString path = CleanPath(Path);
    TShellNode* node = Volume(path);
    if (!node)
        return {};
    const QString rest = path.mid(node->FPath.size());
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!node->FPopulated) {
            StartReading(node);
            // StartReading may have filled the node at once, in which case the search goes on
            // without waiting.
            if (!node->FPopulated)
                return { node, TSearch::Reading };
        }
        TShellNode* next = ChildNamed(node, part);
        if (!next)
            return { node, node->FLoading ? TSearch::Reading : TSearch::Missing };
        node = next;
    }
    return { node, TSearch::Complete };
}
