// The one owner of a job's thread: the work runs beside the user-interface thread, its end is
// reported there once, and neither Wait nor the destructor leaves the thread behind.
#include "lib/widgets/JobThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Work that runs until it is released.
struct THeldWork
{
    std::atomic<bool> Started { false };
    std::atomic<bool> Released { false };
    std::atomic<bool> Done { false };

    void operator()()
    {
        Started = true;
        while (!Released)
            QThread::yieldCurrentThread();
        Done = true;
    }
};

TEST(JobThreadTest, TheWorkRunsOnAThreadOfItsOwnAndItsEndIsReportedOnTheOwnersThread)
{
    TJobThread thread(QStringLiteral("Mosaikor-Test"));
    QSignalSpy finished(&thread, &TJobThread::Finished);
    std::atomic<QThread*> ranOn { nullptr };
    QString name;
    ASSERT_TRUE(thread.Start([&] {
        ranOn = QThread::currentThread();
        name = QThread::currentThread()->objectName();
    }));
    EXPECT_TRUE(thread.IsRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(name, QStringLiteral("Mosaikor-Test"));
    // Once only, and the thread can run the next work.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(thread.Start([] {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }));
}

TEST(JobThreadTest, OneWorkAtATime)
{
    TJobThread thread(QStringLiteral("Mosaikor-Test"));
    QSignalSpy finished(&thread, &TJobThread::Finished);
    THeldWork work;
    ASSERT_TRUE(thread.Start([&] { work(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.Started.load(); }));
    bool secondRan = false;
    EXPECT_FALSE(thread.Start([&] { secondRan = true; }));
    work.Released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(secondRan);
}

TEST(JobThreadTest, WaitReturnsWhenTheWorkHasAndReportsNoEnd)
{
    TJobThread thread(QStringLiteral("Mosaikor-Test"));
    QSignalSpy finished(&thread, &TJobThread::Finished);
    THeldWork work;
    ASSERT_TRUE(thread.Start([&] { work(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.Started.load(); }));
    work.Released = true;
    thread.Wait();
    EXPECT_TRUE(work.Done);
    EXPECT_FALSE(thread.IsRunning());
    // The end the thread reported before Wait took it is dropped with the run.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    thread.Wait();
}

TEST(JobThreadTest, DestroyingItWaitsForTheWork)
{
    auto thread = std::make_unique<TJobThread>(QStringLiteral("Mosaikor-Test"));
    THeldWork work;
    ASSERT_TRUE(thread->Start([&] { work(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.Started.load(); }));
    work.Released = true;
    thread.reset();
    EXPECT_TRUE(work.Done);
    QCoreApplication::processEvents();
}

} // namespace
