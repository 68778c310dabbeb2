#pragma once

// Runs tests of the current test program again in a child process under another locale (or
// another environment).
// QLocale::system() reads LC_ALL once per process, so a test that must see both a decimal
// point and a decimal comma runs the locale-dependent cases once per locale in a child.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// Set in the child: the decimal separator the parent expects QLocale::system() to have there.
inline constexpr const char* ExpectedDecimalPointVariable = "MOSAIKOR_EXPECTED_DECIMAL_POINT";

struct TLocaleChildResult
{
    int ExitCode = -1; // -1: did not start, crashed or timed out
    std::string Output;
};

// Runs this test program with the environment changed by Variables (name, value) and only
// the tests that match Filter (a --gtest_filter pattern).
inline TLocaleChildResult RunTestsInChild(
    const std::vector<std::pair<QString, QString>>& Variables, const std::string& Filter)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Variables)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        QString::fromStdString(self), { QString::fromStdString("--gtest_filter=" + Filter) });
    TLocaleChildResult result;
    if (!process.waitForStarted(10000))
        return result;
    const bool finished = process.waitForFinished(120000);
    result.Output = process.readAll().toStdString();
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.ExitCode = process.exitCode();
    return result;
}

// Runs this test program with LC_ALL=Locale and only the tests that match Filter (a
// --gtest_filter pattern). ExpectedPoint goes to the child in ExpectedDecimalPointVariable.
inline TLocaleChildResult RunTestsUnderLocale(
    const std::string& Locale, const std::string& ExpectedPoint, const std::string& Filter)
{
    const QString locale = QString::fromStdString(Locale);
    return RunTestsInChild(
        { { QStringLiteral("LC_ALL"), locale }, { QStringLiteral("LC_NUMERIC"), locale },
            { QStringLiteral("LANG"), locale },
            { QString::fromLatin1(ExpectedDecimalPointVariable),
                QString::fromStdString(ExpectedPoint) } },
        Filter);
}

// The decimal separator the parent asked for, or the empty text outside a child.
inline std::string ExpectedDecimalPoint()
{
    const char* value = std::getenv(ExpectedDecimalPointVariable);
    return value == nullptr ? std::string() : std::string(value);
}

// Both locales every locale-dependent test must pass under: C and German.
inline void ExpectPassesUnderCAndGerman(const std::string& Filter)
{
    const struct
    {
        const char* Locale;
        const char* Point;
    } locales[] = { { "C", "." }, { "de_DE.UTF-8", "," } };
    for (const auto& l : locales) {
        const TLocaleChildResult run = RunTestsUnderLocale(l.Locale, l.Point, Filter);
        EXPECT_EQ(run.ExitCode, 0) << "under " << l.Locale << ":\n" << run.Output;
        EXPECT_THAT(run.Output, testing::Not(testing::HasSubstr("[  PASSED  ] 0 tests")))
            << "no test matched " << Filter;
    }
}

} // namespace testutil
