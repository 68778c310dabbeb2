// The real program started as a user starts it, on a private X server: its window appears
// with its title at its designed size, and closing it with "Ende" writes the settings file.
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;
// An X server of its own on the first free display number, which it chooses itself (so that
// tests running beside it never clash), at 96 dpi: the window's design resolution.
class TXServer
{
public:
    ~TXServer()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    // Starts the server and waits until it takes clients; false with Error otherwise.
    bool Start(std::string& Error)
    {
        FProcess.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-dpi"),
                QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!FProcess.waitForStarted(10000)) {
            Error = "Xvfb did not start: " + FProcess.errorString().toStdString();
            return false;
        }
        // The server writes its display number to the descriptor once it is ready.
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && clock.elapsed() < 20000) {
            if (!FProcess.waitForReadyRead(500) && FProcess.state() == QProcess::NotRunning)
                break;
            number += FProcess.readAllStandardOutput();
        }
        if (!number.endsWith('\n')) {
            Error = "Xvfb named no display: " + FProcess.readAllStandardError().toStdString();
            return false;
        }
        FDisplay = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    const QString& Display() const { return FDisplay; }

private:
    QProcess FProcess;
    QString FDisplay;
};

// The X tools' output on the test's display (DISPLAY is set for the whole test program).
std::string Tool(const std::string& Program, const std::vector<std::string>& Args)
{
    return testutil::RunProcess(Program, Args, {}, 10000).Out;
}

// The visible top-level window named exactly Title, polled for up to TimeoutMs; "" if none.
std::string WaitForWindow(const std::string& Title, int TimeoutMs)
{
    std::string found;
    const bool shown = testutil::WaitUntil(
        [&]() {
            found = Tool("xdotool", { "search", "--onlyvisible", "--name", "^" + Title + "$" });
            return !found.empty();
        },
        std::chrono::milliseconds(TimeoutMs));
    if (!shown)
        return {};
    return QString::fromStdString(found).split(QLatin1Char('\n')).first().toStdString();
}

// The first number after Label in Text ("Width: 349"); -1 if there is none.
int NumberAfter(const std::string& Text, const char* Label)
{
    const QRegularExpression pattern(
        QRegularExpression::escape(QString::fromLatin1(Label)) + QStringLiteral("\\s*(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(Text));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The program on a private X server with a configuration of its own, as at a first start.
class ProgramStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const struct
        {
            const char* Program;
            const char* Package;
        } tools[] = { { "Xvfb", "xvfb" }, { "xdotool", "xdotool" }, { "xwininfo", "x11-utils" },
            { "xprop", "x11-utils" } };
        for (const auto& tool : tools) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool.Program)).isEmpty())
                GTEST_SKIP() << tool.Program << " is not installed (Debian package " << tool.Package
                             << ")";
        }
        std::string error;
        ASSERT_TRUE(FServer.Start(error)) << error;
        qputenv("DISPLAY", FServer.Display().toLocal8Bit());
        ASSERT_TRUE(FHome.isValid());
    }

    // Starts the program; the settings file it writes is Settings().
    void StartProgram()
    {
        const QString config = FHome.filePath(QStringLiteral("config"));
        const QString runtime = FHome.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(config));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Whatever scaling the surrounding session asks for stays out: the server has 96 dpi.
        for (const char* name : { "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                 "QT_SCALE_FACTOR_ROUNDING_POLICY" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), FServer.Display());
        environment.insert(QStringLiteral("HOME"), FHome.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        Program.setProcessEnvironment(environment);
        Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Program.start(QStringLiteral(MOSAIKOR_GUI), {});
        ASSERT_TRUE(Program.waitForStarted(10000)) << Program.errorString().toStdString();
    }

    QString Settings() const { return FHome.filePath(QStringLiteral("config/mosaikor.ini")); }

    QProcess Program;

private:
    TXServer FServer;
    QTemporaryDir FHome;
};

TEST_F(ProgramStartTest, TheWindowAppearsAtItsDesignedSizeAndClosingItWritesTheSettings)
{
    const QString settings = Settings();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    QProcess& program = Program;

    const std::string window = WaitForWindow("Mosaikor", 20000);
    ASSERT_NE(window, "") << "no window named \"Mosaikor\" appeared";
    EXPECT_EQ(Tool("xdotool", { "getwindowname", window }), "Mosaikor\n");
    // The client area as designed; the size hints make it fixed.
    const std::string info = Tool("xwininfo", { "-id", window });
    EXPECT_EQ(NumberAfter(info, "Width:"), 349) << info;
    EXPECT_EQ(NumberAfter(info, "Height:"), 311) << info;
    const std::string hints = Tool("xprop", { "-id", window, "WM_NORMAL_HINTS" });
    EXPECT_THAT(hints, HasSubstr("program specified minimum size: 349 by 311"));
    EXPECT_THAT(hints, HasSubstr("program specified maximum size: 349 by 311"));
    // Reading the settings at the start writes nothing.
    EXPECT_FALSE(QFile::exists(settings));

    // "Ende" (230,250, 111 x 31) clicked in its middle, as a user closes the window.
    Tool("xdotool", { "mousemove", "--window", window, "285", "265", "click", "1" });
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    QFile written(settings);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no settings file was written";
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Config]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PrintFile=PPS.PS"))) << text.toStdString();
}

// The title a desktop shows of Window (_NET_WM_NAME); "" when it has none.
std::string DesktopTitle(const std::string& Window)
{
    const QString line =
        QString::fromStdString(Tool("xprop", { "-id", Window, "-notype", "_NET_WM_NAME" }));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= \"(.*)\"")).match(line);
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

// The desktop shows a dialog's title as the dialog gives it, with nothing of Qt's appended.
TEST_F(ProgramStartTest, ADialogsTitleReachesTheDesktopAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string window = WaitForWindow("Mosaikor", 20000);
    ASSERT_NE(window, "") << "no window named \"Mosaikor\" appeared";
    EXPECT_EQ(DesktopTitle(window), "Mosaikor");
    // The about button (195,250, 31 x 31) opens an information without a title of its own.
    Tool("xdotool", { "mousemove", "--window", window, "210", "265", "click", "1" });
    const std::string about = WaitForWindow("Informationen", 20000);
    ASSERT_NE(about, "") << "the information did not appear";
    EXPECT_EQ(DesktopTitle(about), "Informationen");
    Tool("xdotool", { "key", "--window", about, "Escape" });
    Program.kill();
    Program.waitForFinished(10000);
}

} // namespace
