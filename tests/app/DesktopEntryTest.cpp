// The desktop entry and the icon of the window program: the entry passes the freedesktop.org
// check, speaks German, opens PostScript and EPS files, and "cmake --install" puts the
// program, the entry and the icon where a desktop finds them.
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QString SourceEntry = QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/mosaikor.desktop");

// desktop-file-validate on Entry: no error, no warning.
void ExpectValidEntry(const QString& Entry)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        << "desktop-file-validate (desktop-file-utils) is not installed";
    const testutil::TProcessResult check =
        testutil::RunProcess("desktop-file-validate", { Entry.toStdString() });
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out + check.Err, "") << "warnings or hints for " << Entry.toStdString();
}

std::string Key(const QString& Entry, const char* Name)
{
    QFile file(Entry);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString wanted = QString::fromLatin1(Name) + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).toStdString();
    }
    return {};
}

TEST(DesktopEntryTest, PassesTheFreedesktopCheckAndOpensPostScriptAndEps)
{
    ExpectValidEntry(SourceEntry);
    EXPECT_EQ(Key(SourceEntry, "Type"), "Application");
    EXPECT_EQ(Key(SourceEntry, "Name"), "Mosaikor");
    EXPECT_EQ(Key(SourceEntry, "Comment"), "Kontaktbögen von EPS-Dateien drucken");
    EXPECT_EQ(Key(SourceEntry, "Icon"), "mosaikor");
    // Any number of files, as "mosaikor FILE..." takes them.
    EXPECT_EQ(Key(SourceEntry, "Exec"), "mosaikor %F");
    const QStringList types = QString::fromStdString(Key(SourceEntry, "MimeType"))
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_TRUE(types.contains(QStringLiteral("application/postscript")));
    EXPECT_TRUE(types.contains(QStringLiteral("image/x-eps")));
}

TEST(DesktopEntryTest, IconIsAnSvgOfItsOwn)
{
    QFile icon(QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/mosaikor.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&icon);
    bool svg = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("svg"))
            svg = true;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(svg);
}

TEST(DesktopEntryTest, InstallPutsProgramEntryAndIconWhereTheDesktopLooks)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const testutil::TProcessResult install = testutil::RunProcess(MOSAIKOR_CMAKE,
        { "--install", MOSAIKOR_BINARY_DIR, "--prefix", prefix.path().toStdString() });
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    const QDir root(prefix.path());
    for (const char* program : { "bin/mosaikor", "bin/mosaikor-cli" }) {
        const QFileInfo installed(root.filePath(QLatin1String(program)));
        EXPECT_TRUE(installed.isFile() && installed.isExecutable()) << program;
    }
    const QString entry = root.filePath(QStringLiteral("share/applications/mosaikor.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    ExpectValidEntry(entry);
    EXPECT_TRUE(QFile::exists(
        root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/mosaikor.svg"))));
}

} // namespace
