// The manual pages of both programs, English and German: man renders them without a warning,
// every option that "mosaikor-cli --help" names is in both pages of mosaikor-cli, and
// "cmake --install" puts them where man finds them in either language.
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
const std::string Pages = MOSAIKOR_SOURCE_DIR "/man/";

// The page as man shows it, in lines long enough that no option is broken, or its warnings.
testutil::TProcessResult Render(const std::string& Page)
{
    return testutil::RunProcess(
        "env", { "MANWIDTH=400", "man", "--warnings", "--nh", "--nj", "-E", "UTF-8", "-l", Page });
}

// Each option of the help text once: "-d", "--directory", ...
std::set<std::string> HelpOptions()
{
    const testutil::TProcessResult help = testutil::RunProcess(MOSAIKOR_CLI, { "--help" });
    EXPECT_EQ(help.ExitCode, 0);
    std::set<std::string> options;
    static const std::regex option(R"((^|[\s,])(--?[A-Za-z][A-Za-z-]*))");
    for (auto it = std::sregex_iterator(help.Out.begin(), help.Out.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

TEST(ManPageTest, EveryPageRendersWithoutAWarning)
{
    for (const char* page : { "mosaikor-cli.1", "de/mosaikor-cli.1", "mosaikor.1", "de/mosaikor.1",
             "mosaikor-render.1", "de/mosaikor-render.1" }) {
        const testutil::TProcessResult shown = Render(Pages + page);
        EXPECT_EQ(shown.ExitCode, 0) << page;
        EXPECT_EQ(shown.Err, "") << page;
        EXPECT_THAT(shown.Out, HasSubstr("mosaikor")) << page;
    }
}

TEST(ManPageTest, BothPagesOfTheCommandLineNameEveryOptionOfItsHelp)
{
    const std::set<std::string> options = HelpOptions();
    // The help text itself: a change in its layout must not leave this test with nothing.
    ASSERT_GE(options.size(), 28u);
    for (const char* expected : { "-d", "--directory", "-P", "--list-printers", "--font-size" })
        ASSERT_EQ(options.count(expected), 1u) << expected;

    for (const char* page : { "mosaikor-cli.1", "de/mosaikor-cli.1" }) {
        const std::string text = Render(Pages + page).Out;
        for (const std::string& option : options) {
            // As a word of its own: "-d" is not found inside "--directory".
            const std::regex word("(^|[^A-Za-z-])" + option + "([^A-Za-z-]|$)");
            EXPECT_TRUE(std::regex_search(text, word)) << page << " lacks " << option;
        }
    }
}

TEST(ManPageTest, BothPagesOfTheCommandLineGiveEveryExitStatus)
{
    for (const auto& [page, heading, next] :
        { std::tuple { "mosaikor-cli.1", "EXIT STATUS", "FILES" },
            std::tuple { "de/mosaikor-cli.1", "EXIT-STATUS", "DATEIEN" } }) {
        const std::string text = Render(Pages + page).Out;
        const std::size_t from = text.find("\n" + std::string(heading) + "\n");
        const std::size_t to = text.find("\n" + std::string(next) + "\n");
        ASSERT_NE(from, std::string::npos) << page;
        ASSERT_NE(to, std::string::npos) << page;
        const std::string section = text.substr(from, to - from);
        for (const char* status : { "0", "1", "2", "3" })
            EXPECT_TRUE(
                std::regex_search(section, std::regex(std::string("\n +") + status + "(\n|  )")))
                << page << " lacks exit status " << status;
    }
}

TEST(ManPageTest, InstalledPagesAreFoundByManInEnglishAndGerman)
{
    testutil::TTempDir prefix;
    const testutil::TProcessResult install = testutil::RunProcess(
        MOSAIKOR_CMAKE, { "--install", MOSAIKOR_BINARY_DIR, "--prefix", prefix.Path() });
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    const std::string manDir = prefix.File("share/man");
    for (const std::string page : { "mosaikor-cli", "mosaikor", "mosaikor-render" }) {
        EXPECT_TRUE(std::filesystem::is_regular_file(manDir + "/man1/" + page + ".1")) << page;
        EXPECT_TRUE(std::filesystem::is_regular_file(manDir + "/de/man1/" + page + ".1")) << page;
        const testutil::TProcessResult english =
            testutil::RunProcess("env", { "LC_ALL=C", "MANPATH=" + manDir, "man", "-w", page });
        EXPECT_EQ(english.Out, manDir + "/man1/" + page + ".1\n") << english.Err;
        const testutil::TProcessResult german = testutil::RunProcess(
            "env", { "LC_ALL=de_DE.UTF-8", "MANPATH=" + manDir, "man", "-w", page });
        EXPECT_EQ(german.Out, manDir + "/de/man1/" + page + ".1\n") << german.Err;
    }
}

} // namespace
