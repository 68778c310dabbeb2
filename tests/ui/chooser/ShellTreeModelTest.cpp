#include "ui/chooser/ShellTreeModel.h"

#include "HangingMount.h"
#include "testutil.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testutil::THangingMount;
using testutil::TTempDir;

// How long a condition may take to come to hold: volumes are asked and read on threads.
constexpr int WaitMs = 10000;

QStringList ChildNames(const TShellNode* Node)
{
    QStringList names;
    for (int row = 0; row < Node->ChildCount(); ++row)
        names << Node->Child(row)->Name();
    return names;
}

// A volume whose folder never answers holds up neither the reading that asks for it nor the
// window; the tree reads it once it answers and is asked again.
TEST(ShellTreeModelTest, AVolumeThatNeverAnswersHoldsUpNothing)
{
    TTempDir dir;
    const QString volume = QDir::cleanPath(QString::fromStdString(dir.Path()));
    ASSERT_TRUE(QDir().mkpath(volume + QStringLiteral("/alpha")));
    ASSERT_TRUE(QDir().mkpath(volume + QStringLiteral("/beta")));
    THangingMount mount(volume.toStdString());
    TShellTreeModel model;
    model.SetPathQuestion(mount.Question());
    QSignalSpy read(&model, &TShellTreeModel::FolderRead);
    ASSERT_TRUE(model.SetRoot(volume));
    const QModelIndex top = model.TopIndex();
    const TShellNode* node = model.Node(top);
    ASSERT_NE(node, nullptr);

    // Asked on the way to a folder below it: the search says it is reading, at once.
    const TShellTreeModel::TFound found = model.Search(volume + QStringLiteral("/alpha"));
    EXPECT_EQ(found.Node, node);
    EXPECT_EQ(found.State, TShellTreeModel::TSearch::Reading);
    EXPECT_TRUE(node->Reading());
    EXPECT_FALSE(model.canFetchMore(top));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mount.Asked() == 1; }, WaitMs));
    // Once the check gives up the volume counts as not answering: nothing read, asked again
    // at the next attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !node->Reading(); }, WaitMs));
    EXPECT_FALSE(node->Populated());
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(model.canFetchMore(top));
    EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);

    mount.Release();
    ASSERT_TRUE(mount.ThreadsEndWithin(std::chrono::milliseconds(WaitMs)));
    model.fetchMore(top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return node->Populated() && !node->Reading(); }, WaitMs));
    EXPECT_EQ(ChildNames(node), QStringList({ QStringLiteral("alpha"), QStringLiteral("beta") }));
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.back().at(0).toString(), volume);
}

// A volume that is gone is read as one without folders, once its answer comes.
TEST(ShellTreeModelTest, AVolumeThatIsGoneHasNoFolders)
{
    TTempDir dir;
    const QString gone = QDir::cleanPath(QString::fromStdString(dir.File("fehlt")));
    TShellTreeModel model;
    QSignalSpy read(&model, &TShellTreeModel::FolderRead);
    ASSERT_TRUE(model.SetRoot(gone));
    const QModelIndex top = model.TopIndex();
    const TShellNode* node = model.Node(top);
    ASSERT_TRUE(model.canFetchMore(top));
    model.fetchMore(top);
    EXPECT_TRUE(node->Reading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty(); }, WaitMs));
    EXPECT_EQ(read.front().at(0).toString(), gone);
    EXPECT_TRUE(node->Populated());
    EXPECT_FALSE(node->Reading());
    EXPECT_EQ(node->ChildCount(), 0);
}

} // namespace
