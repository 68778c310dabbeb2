// One version everywhere: the CMake project's version (MOSAIKOR_VERSION) is what
// "mosaikor-cli --version" prints, the newest entry of debian/changelog, the newest release of
// the AppStream data and the version in the header of every manual page. The about box of the
// window shows it too (MosaikorMainTest.AboutShowsTheVersion...).
#include "testutil.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

const std::string Version = MOSAIKOR_VERSION;

TEST(VersionTest, CommandLineShowsTheProjectVersion)
{
    const testutil::TProcessResult version = testutil::RunProcess(MOSAIKOR_CLI, { "--version" });
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "mosaikor-cli " + Version + "\n");
}

TEST(VersionTest, NewestChangelogEntryIsTheProjectVersion)
{
    const std::string changelog = testutil::ReadFileBytes(MOSAIKOR_SOURCE_DIR "/debian/changelog");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(changelog, first, std::regex(R"(^mosaikor \(([^)]+)\) )")))
        << changelog.substr(0, 200);
    // A native package: its version is the program's, without a Debian revision.
    EXPECT_EQ(first[1].str(), Version);
}

TEST(VersionTest, NewestAppStreamReleaseIsTheProjectVersion)
{
    QFile file(QStringLiteral(MOSAIKOR_SOURCE_DIR "/app/de.mosaikor.mosaikor.metainfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString newest;
    while (!xml.atEnd() && newest.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.name() == QLatin1String("release"))
            newest = xml.attributes().value(QStringLiteral("version")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(newest.toStdString(), Version);
}

TEST(VersionTest, EveryManualPageNamesTheProjectVersion)
{
    for (const char* page : { "mosaikor-cli.1", "de/mosaikor-cli.1", "mosaikor.1", "de/mosaikor.1",
             "mosaikor-render.1", "de/mosaikor-render.1" }) {
        const std::string text =
            testutil::ReadFileBytes(MOSAIKOR_SOURCE_DIR "/man/" + std::string(page));
        std::smatch header;
        ASSERT_TRUE(
            std::regex_search(text, header, std::regex(R"re(\n\.TH [^\n]*"Mosaikor ([^"]+)")re")))
            << page;
        EXPECT_EQ(header[1].str(), Version) << page;
    }
}

} // namespace
