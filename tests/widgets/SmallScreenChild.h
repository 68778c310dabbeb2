#pragma once

// Runs widget tests again in a child process on a small screen at a scale factor of 2: a
// 1280 x 1024 monitor of the offscreen platform with QT_SCALE_FACTOR=2, so that the windows
// have 640 x 512 pixels of work area, less than some of them are designed for.

#include "LocaleChild.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace widgettest {

// Runs the tests that match Filter in a child on the small scaled screen; they must pass.
inline void ExpectPassesOnASmallScaledScreen(const std::string& Filter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({ "screens": [ { "name": "Bildschirm", "x": 0, "y": 0, "width": 1280,
        "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    file.close();
    const testutil::TLocaleChildResult run = testutil::RunTestsInChild(
        { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config },
            { QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2") } },
        Filter);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output.find("[  PASSED  ] 0 tests"), std::string::npos)
        << "no test matched " << Filter;
}

} // namespace widgettest
