// The desktop entry, the AppStream data and the icon of the window program: the entry passes
// the freedesktop.org check, speaks English with German beside it, opens PostScript and EPS
// files; the metainfo file passes appstreamcli's pedantic check under the id that names the
// entry; and "cmake --install" puts the program, the entry, the metainfo file and the icon (SVG
// and PNG) where a desktop and a software centre find them.
#include "PrintOutputChecks.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::Not;
// The program's reverse-DNS id, the name of its desktop entry and of its metainfo file.
const QString AppId = QStringLiteral("de.mosaikor.mosaikor");
const QString SourceEntry = QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/") + AppId + ".desktop";
const QString SourceMetainfo =
    QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/") + AppId + ".metainfo.xml";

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
    EXPECT_EQ(Key(SourceEntry, "Comment"), "Print contact sheets of drawings and pictures");
    EXPECT_EQ(Key(SourceEntry, "Comment[de]"), "Kontaktbögen von Zeichnungen und Bildern drucken");
    EXPECT_EQ(Key(SourceEntry, "GenericName[de]"), "Kontaktbogen");
    EXPECT_EQ(Key(SourceEntry, "Icon"), "mosaikor");
    // Any number of files, as "mosaikor FILE..." takes them.
    EXPECT_EQ(Key(SourceEntry, "Exec"), "mosaikor %F");
    const QStringList types = QString::fromStdString(Key(SourceEntry, "MimeType"))
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_TRUE(types.contains(QStringLiteral("application/postscript")));
    EXPECT_TRUE(types.contains(QStringLiteral("image/x-eps")));
}

// appstreamcli validate --pedantic on File, offline: no issue at all, not even a pedantic one.
void ExpectValidMetainfo(const QString& File)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        << "appstreamcli (appstream) is not installed";
    // In English whatever the test's locale, so that its verdict reads the same everywhere.
    const testutil::TProcessResult check = testutil::RunProcess("env",
        { "LC_ALL=C.UTF-8", "appstreamcli", "validate", "--pedantic", "--no-net", "--explain",
            File.toStdString() });
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_THAT(check.Out, Not(HasSubstr("pedantic:")));
    EXPECT_THAT(check.Out, HasSubstr("Validation was successful."));
}

// The text of the first element Name in Xml whose xml:lang is Language ("" for none).
QString ElementText(const QString& Xml, const QString& Name, const QString& Language = {})
{
    QFile file(Xml);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == Name
            && xml.attributes().value(QStringLiteral("xml:lang")) == Language)
            return xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    return {};
}

TEST(DesktopEntryTest, MetainfoPassesTheAppStreamCheckUnderTheIdOfTheEntry)
{
    ExpectValidMetainfo(SourceMetainfo);
    EXPECT_EQ(ElementText(SourceMetainfo, QStringLiteral("id")), AppId);
    EXPECT_EQ(ElementText(SourceMetainfo, QStringLiteral("launchable")), AppId + ".desktop");
    // The same names as the entry, in both languages.
    EXPECT_EQ(ElementText(SourceMetainfo, QStringLiteral("summary")).toStdString(),
        Key(SourceEntry, "Comment"));
    EXPECT_EQ(
        ElementText(SourceMetainfo, QStringLiteral("summary"), QStringLiteral("de")).toStdString(),
        Key(SourceEntry, "Comment[de]"));
    EXPECT_EQ(ElementText(SourceMetainfo, QStringLiteral("name"), QStringLiteral("de")),
        QStringLiteral("Mosaikor"));
    EXPECT_FALSE(ElementText(SourceMetainfo, QStringLiteral("p"), QStringLiteral("de")).isEmpty());
    // The screenshot is the window's picture in the repository.
    const QString screenshot = ElementText(SourceMetainfo, QStringLiteral("image"));
    EXPECT_TRUE(screenshot.endsWith(QStringLiteral("/mosaikor-window.png")))
        << screenshot.toStdString();
    const QImage window(QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/mosaikor-window.png"));
    EXPECT_FALSE(window.isNull());
    // Every type the entry opens is a media type the metainfo provides.
    QFile file(SourceMetainfo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& type : QString::fromStdString(Key(SourceEntry, "MimeType"))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts))
        EXPECT_TRUE(
            text.contains(QStringLiteral("<mediatype>") + type + QStringLiteral("</mediatype>")))
            << type.toStdString();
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
    const QString entry = root.filePath(QStringLiteral("share/applications/") + AppId + ".desktop");
    ASSERT_TRUE(QFile::exists(entry));
    ExpectValidEntry(entry);
    const QString metainfo =
        root.filePath(QStringLiteral("share/metainfo/") + AppId + ".metainfo.xml");
    ASSERT_TRUE(QFile::exists(metainfo));
    ExpectValidMetainfo(metainfo);
    EXPECT_TRUE(QFile::exists(
        root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/mosaikor.svg"))));
    // The PNG icons, each a picture of its own size drawn from the SVG.
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QString png =
            root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/mosaikor.png").arg(size));
        const QImage image(png);
        EXPECT_FALSE(image.isNull()) << png.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size)) << png.toStdString();
        EXPECT_GT(image.pixelColor(size / 2, size / 2).alpha(), 0) << png.toStdString();
    }
}

} // namespace

// What is installed merges a PDF of several Ghostscript processes: the program finds the merge
// module in lib/mosaikor/ beside its bin/, with nothing of the build tree beside it.
TEST(DesktopEntryTest, TheInstalledCommandLineMergesThePdfOfSeveralProcesses)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const testutil::TProcessResult install = testutil::RunProcess(MOSAIKOR_CMAKE,
        { "--install", MOSAIKOR_BINARY_DIR, "--prefix", prefix.path().toStdString() });
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    const std::string root = prefix.path().toStdString();
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(root + "/lib/mosaikor/mosaikor-pdfmerge.so")).isFile());
    // Several pages; those of one process are those of three.
    const auto make = [&root](const std::string& Sheet, const char* Jobs) {
        return testutil::RunProcess(root + "/bin/mosaikor-cli",
            { "-q", "-d", std::string(MOSAIKOR_SOURCE_DIR) + "/samples", "--columns", "1", "--jobs",
                Jobs, "-o", Sheet, "*.eps" });
    };
    const std::string one = root + "/eins.pdf";
    const std::string three = root + "/drei.pdf";
    ASSERT_EQ(make(one, "1").ExitCode, 0);
    const testutil::TProcessResult run = make(three, "3");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    ASSERT_GE(std::stoi(testutil::PdfInfo(one, "Pages")), 3);
    EXPECT_EQ(testutil::PdfInfo(three, "Pages"), testutil::PdfInfo(one, "Pages"));
}
