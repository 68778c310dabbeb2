// The shell completions offer the files of every ending of the job's table, no more and no
// fewer, in its order: the completions are shell text, so this reads them.
#include "job/pieces/ContentKind.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const std::string Source = MOSAIKOR_SOURCE_DIR "/completions/";

std::vector<std::string> TableEndings()
{
    std::vector<std::string> endings;
    for (const TContentEnding& entry : ContentKindEndings())
        endings.emplace_back(entry.Ending);
    return endings;
}

// The endings of the first match of Pattern in Text: its first group, split by Separator
// (after the leading "*." that each bash alternative has is taken off).
std::vector<std::string> Endings(
    const std::string& Text, const std::regex& Pattern, const std::regex& Ending)
{
    std::smatch match;
    if (!std::regex_search(Text, match, Pattern))
        return {};
    const std::string list = match[1].str();
    std::vector<std::string> endings;
    for (std::sregex_iterator it(list.begin(), list.end(), Ending), end; it != end; ++it)
        endings.push_back((*it)[1].str());
    return endings;
}

TEST(CompletionEndingsTest, EveryShellOffersTheEndingsOfTheTable)
{
    struct TCase
    {
        const char* File;
        std::regex List; // the list of endings, as group 1
        std::regex Ending; // one ending in that list, as group 1
    };
    const TCase cases[] = {
        { "mosaikor-cli.bash", std::regex(R"(case \$\{name,,\} in\s+((?:\*\.[a-z]+[\s|\\]*)+)\))"),
            std::regex(R"(\*\.([a-z]+))") },
        { "_mosaikor-cli", std::regex(R"(\(#i\)\(([a-z|]+)\))"), std::regex(R"(([a-z]+))") },
        { "mosaikor-cli.fish", std::regex(R"(string match -qir '\\\.\(([a-z|]+)\)\$')"),
            std::regex(R"(([a-z]+))") },
    };
    const std::vector<std::string> table = TableEndings();
    ASSERT_FALSE(table.empty());
    for (const TCase& c : cases) {
        const std::string text = testutil::ReadFileBytes(Source + c.File);
        EXPECT_EQ(Endings(text, c.List, c.Ending), table) << c.File;
    }
}

} // namespace
