#include "ui/chooser/DirectoryCheck.h"

#include "HangingMount.h"
#include "testutil.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using testutil::THangingMount;
using testutil::TTempDir;
using TPatience = TDirectoryCheck::TPatience;

// How long an answer may take to come: the probe runs on a thread of its own.
constexpr int WaitMs = 10000;
constexpr std::chrono::milliseconds ThreadEndMs(10000);

// The answers one check handed on, with the thread each came on.
struct TAnswers
{
    std::vector<std::pair<QString, std::optional<bool>>> Got;
    std::vector<const QThread*> Threads;

    TDirectoryCheck::TThen For(const QString& Path)
    {
        return [this, Path](std::optional<bool> IsDirectory) {
            Got.emplace_back(Path, IsDirectory);
            Threads.push_back(QThread::currentThread());
        };
    }
    bool WaitFor(std::size_t Count)
    {
        return QTest::qWaitFor([&] { return Got.size() >= Count; }, WaitMs);
    }
};

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

TEST(DirectoryCheckTest, AnswersOnTheThreadOfTheCheck)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("datei"), "x");
    struct TCase
    {
        std::string Path;
        bool IsDirectory;
    };
    const std::vector<TCase> cases = {
        { dir.Path(), true },
        { dir.File("datei"), false },
        { dir.File("fehlt"), false },
        { dir.File("datei/darunter"), false },
    };
    for (const TPatience patience : { TPatience::Waits, TPatience::GivesUp }) {
        TDirectoryCheck check(patience);
        TAnswers answers;
        for (const TCase& row : cases) {
            SCOPED_TRACE(row.Path);
            const std::size_t before = answers.Got.size();
            check.Ask(Q(row.Path), answers.For(Q(row.Path)));
            // Nothing is answered before the window's thread turns again.
            EXPECT_TRUE(check.Pending());
            EXPECT_EQ(answers.Got.size(), before);
            ASSERT_TRUE(answers.WaitFor(before + 1));
            EXPECT_EQ(answers.Got.back().second, std::optional<bool>(row.IsDirectory));
            EXPECT_EQ(answers.Threads.back(), QThread::currentThread());
            EXPECT_FALSE(check.Pending());
        }
    }
}

// Of two questions only the newer is answered, whether the older hangs or not.
TEST(DirectoryCheckTest, ANewerQuestionReplacesTheOlder)
{
    TTempDir dir;
    const std::string hanging = dir.File("netz");
    THangingMount mount(hanging);
    for (const bool olderHangs : { false, true }) {
        SCOPED_TRACE(olderHangs ? "the older hangs" : "the older answers");
        TDirectoryCheck check(TPatience::Waits);
        check.SetQuestion(mount.Question());
        TAnswers answers;
        const QString older = Q(olderHangs ? hanging : dir.File("fehlt"));
        check.Ask(older, answers.For(older));
        check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
        ASSERT_TRUE(answers.WaitFor(1));
        QTest::qWait(50);
        ASSERT_EQ(answers.Got.size(), 1u);
        EXPECT_EQ(answers.Got[0].first, Q(dir.Path()));
        EXPECT_EQ(answers.Got[0].second, std::optional<bool>(true));
    }
    EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);
}

// A check that gives up says "no answer" once the bound has passed, and drops the late answer;
// one that waits hands the answer on whenever it comes.
TEST(DirectoryCheckTest, AFileSystemThatDoesNotAnswerInTime)
{
    TTempDir dir;
    struct TCase
    {
        TPatience Patience;
        std::vector<std::optional<bool>> BeforeRelease;
        std::vector<std::optional<bool>> AfterRelease;
    };
    const std::vector<TCase> cases = {
        { TPatience::GivesUp, { std::nullopt }, { std::nullopt } },
        { TPatience::Waits, {}, { true } },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Patience == TPatience::GivesUp ? "gives up" : "waits");
        THangingMount mount(dir.Path());
        TDirectoryCheck check(row.Patience);
        check.SetQuestion(mount.Question());
        TAnswers answers;
        check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mount.Asked() == 1; }, WaitMs));
        // Past the bound by far: whatever the check does with a hang, it has done it.
        QTest::qWait(2 * MountAnswerTimeoutMs);
        std::vector<std::optional<bool>> got;
        for (const auto& answer : answers.Got)
            got.push_back(answer.second);
        EXPECT_EQ(got, row.BeforeRelease);
        EXPECT_EQ(check.Pending(), row.BeforeRelease.empty());
        mount.Release();
        ASSERT_TRUE(mount.ThreadsEndWithin(ThreadEndMs));
        QTest::qWait(50);
        got.clear();
        for (const auto& answer : answers.Got)
            got.push_back(answer.second);
        EXPECT_EQ(got, row.AfterRelease);
        EXPECT_FALSE(check.Pending());
    }
}

// Behind a question that hangs, a question for another path is answered all the same, and one
// for the hanging path again starts no second thread.
TEST(DirectoryCheckTest, AHangingQuestionHoldsUpNoOther)
{
    TTempDir dir;
    const std::string hanging = dir.File("netz");
    THangingMount mount(hanging);
    TDirectoryCheck check(TPatience::Waits);
    check.SetQuestion(mount.Question());
    TAnswers answers;
    check.Ask(Q(hanging), answers.For(Q(hanging)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mount.Asked() == 1; }, WaitMs));
    QTest::qWait(MountAnswerTimeoutMs + 100);
    check.Ask(Q(hanging), answers.For(Q(hanging)));
    QTest::qWait(50);
    EXPECT_EQ(mount.Asked(), 1);
    check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.Got[0].first, Q(dir.Path()));
    EXPECT_EQ(answers.Got[0].second, std::optional<bool>(true));
    EXPECT_EQ(mount.AskedOnTheWindowThread(), 0);
}

// A dropped question and a check that is gone hand nothing on; a thread left hanging ends as
// soon as the system answers.
TEST(DirectoryCheckTest, NothingIsHandedOnAfterDropOrEnd)
{
    TTempDir dir;
    THangingMount mount(dir.Path());
    TAnswers answers;
    {
        TDirectoryCheck check(TPatience::Waits);
        check.SetQuestion(mount.Question());
        check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mount.Asked() == 1; }, WaitMs));
        check.Drop();
        EXPECT_FALSE(check.Pending());
        mount.Release();
        ASSERT_TRUE(mount.ThreadsEndWithin(ThreadEndMs));
        QTest::qWait(50);
    }
    EXPECT_TRUE(answers.Got.empty());

    THangingMount later(dir.Path());
    {
        TDirectoryCheck check(TPatience::Waits);
        check.SetQuestion(later.Question());
        check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return later.Asked() == 1; }, WaitMs));
    }
    later.Release();
    EXPECT_TRUE(later.ThreadsEndWithin(ThreadEndMs));
    QTest::qWait(50);
    EXPECT_TRUE(answers.Got.empty());
}

// The probe's thread is there only while a question is out.
TEST(DirectoryCheckTest, NoThreadStaysOnceAnswered)
{
    TTempDir dir;
    // A mount that answers once released: its threads are known by their ids.
    THangingMount mount(dir.Path());
    mount.Release();
    TDirectoryCheck check(TPatience::GivesUp);
    check.SetQuestion(mount.Question());
    TAnswers answers;
    check.Ask(Q(dir.Path()), answers.For(Q(dir.Path())));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.Got[0].second, std::optional<bool>(true));
    EXPECT_TRUE(mount.ThreadsEndWithin(ThreadEndMs));
}

} // namespace
