// The shell completion of mosaikor-cli, run in the real shells: bash with bash-completion's
// own functions (the loader, _init_completion, COMP_WORDS), fish with its "complete -C", zsh
// with compinit. The completions install where each shell looks, offer the options and their
// values, directories after -d, the EPS files of that directory whatever the letter case of
// their extension, and the queues of a private scheduler after -P; names from the disk and the
// queue list are inserted as text, never run.
#include "PrivateCupsd.h"
#include "testutil.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Source = MOSAIKOR_SOURCE_DIR "/completions/";

// A shell word in single quotes.
std::string Quoted(const std::string& Text)
{
    std::string out = "'";
    for (char c : Text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> Items)
{
    std::sort(Items.begin(), Items.end());
    return Items;
}

// bash with bash-completion and our completion loaded, the build's mosaikor-cli first on PATH,
// started in Folder.
testutil::TProcessResult RunBash(const std::string& Script, const std::string& Folder)
{
    const std::string prelude = "PATH=" + Quoted(MOSAIKOR_BINARY_DIR)
        + ":\"$PATH\"\n"
          "source /usr/share/bash-completion/bash_completion || exit 90\n"
          "source "
        + Quoted(Source + "mosaikor-cli.bash") + " || exit 91\n";
    return testutil::RunProcess(
        "bash", { "--norc", "--noprofile", "-c", prelude + Script }, {}, 60000, Folder);
}

// What the completion function offers for the words of a command line, the last one being the
// word under the cursor; one candidate a line.
std::vector<std::string> BashComplete(
    const std::vector<std::string>& Words, const std::string& Folder = ".")
{
    // The line as typed: readline splits "--format=p" at "=" into three words.
    std::string words;
    std::string line;
    for (std::size_t i = 0; i < Words.size(); ++i) {
        words += " " + Quoted(Words[i]);
        const bool joined = i > 0 && (Words[i] == "=" || Words[i - 1] == "=");
        line += (i == 0 || joined ? "" : " ") + Words[i];
    }
    const testutil::TProcessResult result = RunBash("COMP_WORDS=(" + words
            + ")\n"
              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
              "COMP_LINE="
            + Quoted(line)
            + "\n"
              "COMP_POINT=${#COMP_LINE}\n"
              "COMPREPLY=()\n"
              "_mosaikor_cli mosaikor-cli \"${COMP_WORDS[COMP_CWORD]}\" "
              "\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n",
        Folder);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    std::vector<std::string> lines = Lines(result.Out);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return Sorted(lines);
}

// A folder of EPS files in every letter case, drawings and images, a file of another kind, a
// hidden one, a subfolder, and names that would run a command if anything evaluated them.
class TEpsFolder
{
public:
    TEpsFolder()
    {
        for (const char* name : { "haus.eps", "SONNE.EPS", "plan (neu).Epsi", "brief.txt",
                 "karte.PDF", "logo.svgz", "foto.JPG", "bild.jpe", "turm.tiff", "z.png",
                 ".versteckt.eps", "$(touch eingeschleust).eps", "`touch auch`.eps" })
            testutil::WriteFileBytes(FDir.File(name), "%!PS-Adobe-3.0 EPSF-3.0\n");
        std::filesystem::create_directory(FDir.File("unter"));
        std::filesystem::create_directory(FDir.File("mit Raum"));
    }
    std::string Path() const { return FDir.Path(); }
    std::string File(const std::string& Name) const { return FDir.File(Name); }
    // Nothing that a name holds was run.
    void ExpectNothingRan(const std::string& Elsewhere) const
    {
        for (const std::string& folder : { Path(), Elsewhere })
            for (const char* made : { "eingeschleust", "auch" })
                EXPECT_FALSE(std::filesystem::exists(folder + "/" + made)) << folder << "/" << made;
    }

private:
    testutil::TTempDir FDir;
};

const std::vector<std::string> EpsNames = { "$(touch eingeschleust).eps", "SONNE.EPS",
    "`touch auch`.eps", "bild.jpe", "foto.JPG", "haus.eps", "karte.PDF", "logo.svgz", "mit Raum/",
    "plan (neu).Epsi", "turm.tiff", "unter/", "z.png" };

TEST(CompletionTest, BashCompletionLoadsFromTheInstalledFolderByTheCommandsName)
{
    testutil::TTempDir prefix;
    const testutil::TProcessResult install = testutil::RunProcess(
        MOSAIKOR_CMAKE, { "--install", MOSAIKOR_BINARY_DIR, "--prefix", prefix.Path() });
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    ASSERT_TRUE(std::filesystem::is_regular_file(
        prefix.File("share/bash-completion/completions/mosaikor-cli")));

    // bash-completion finds completions of a command by its name below XDG_DATA_DIRS.
    const testutil::TProcessResult loaded = testutil::RunProcess("bash",
        { "--norc", "--noprofile", "-c",
            "source /usr/share/bash-completion/bash_completion || exit 90\n"
            "XDG_DATA_DIRS="
                + Quoted(prefix.File("share"))
                + " __load_completion mosaikor-cli || exit 91\n"
                  "complete -p mosaikor-cli\n" });
    EXPECT_EQ(loaded.ExitCode, 0) << loaded.Err;
    EXPECT_EQ(loaded.Out, "complete -F _mosaikor_cli mosaikor-cli\n");
}

TEST(CompletionTest, BashOffersTheOptionsAndTheValuesOfFontFormatAndPort)
{
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--fo" }), Sorted({ "--font", "--font-size", "--format" }));
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--list" }), std::vector<std::string> { "--list-printers" });
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "--font", "" }),
        Sorted({ "times", "helvetica", "courier", "symbol" }));
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--font", "h" }), std::vector<std::string> { "helvetica" });
    // bash splits --format=p at "=" into three words.
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--format", "=", "p" }), Sorted({ "ps", "pdf", "png" }));
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--format", "pd" }), std::vector<std::string> { "pdf" });
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-p", "" }), Sorted({ "1", "2", "3", "4" }));
    // Numbers are the user's to type.
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "--rows", "" }), std::vector<std::string> {});
}

TEST(CompletionTest, BashOffersOnlyDirectoriesAfterDirectory)
{
    const TEpsFolder folder;
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "-d", "" }, folder.Path()), Sorted({ "mit Raum", "unter" }));
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "--directory", "u" }, folder.Path()),
        std::vector<std::string> { "unter" });
}

TEST(CompletionTest, BashOffersTheEpsFilesOfTheDirectoryInAnyLetterCase)
{
    const TEpsFolder folder;
    const testutil::TTempDir elsewhere;
    // In the current directory, and in the one that each spelling of -d names.
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "" }, folder.Path()), EpsNames);
    for (const std::vector<std::string>& words :
        std::vector<std::vector<std::string>> { { "mosaikor-cli", "-d", folder.Path(), "" },
            { "mosaikor-cli", "--directory", "=", folder.Path(), "" },
            { "mosaikor-cli", "-d" + folder.Path(), "--rows", "3", "" },
            { "mosaikor-cli", "-d", Quoted(folder.Path()), "" },
            { "mosaikor-cli", "-d", "/", "-d", folder.Path(), "" } })
        EXPECT_EQ(BashComplete(words, elsewhere.Path()), EpsNames) << words[2];

    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-d", folder.Path(), "s" }, elsewhere.Path()),
        std::vector<std::string> {});
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-d", folder.Path(), "S" }, elsewhere.Path()),
        std::vector<std::string> { "SONNE.EPS" });
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-d", folder.Path(), "plan\\ (" }, elsewhere.Path()),
        std::vector<std::string> { "plan (neu).Epsi" });
    // A hidden file only when its dot is typed.
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-d", folder.Path(), "." }, elsewhere.Path()),
        std::vector<std::string> { ".versteckt.eps" });
    folder.ExpectNothingRan(elsewhere.Path());
}

TEST(CompletionTest, BashTakesNamesAfterTheEndOfTheOptions)
{
    const TEpsFolder folder;
    testutil::WriteFileBytes(folder.File("-strich.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    EXPECT_EQ(BashComplete(
                  {
                      "mosaikor-cli",
                      "-",
                  },
                  folder.Path())
                  .front(),
        "--");
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "--", "-" }, folder.Path()),
        std::vector<std::string> { "-strich.eps" });
}

TEST(CompletionTest, BashOffersNoFileNamesTheTypedWordDoesNotBeginAndRunsNothingOfIt)
{
    const TEpsFolder folder;
    const testutil::TTempDir elsewhere;
    // Text that would run a command if the completion evaluated the word or the directory.
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "-d", "$(touch eingeschleust)", "" }, elsewhere.Path()),
        std::vector<std::string> {});
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "-d", folder.Path(), "$(touch auch)" }, elsewhere.Path()),
        std::vector<std::string> {});
    folder.ExpectNothingRan(elsewhere.Path());
}

class CompletionQueueTest : public testutil::TPrivateCupsdTest
{
};

TEST_F(CompletionQueueTest, BashOffersTheQueuesOfTheScheduler)
{
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "-P", "" }), Sorted({ "gesperrt", "roh", "zweite" }));
    EXPECT_EQ(BashComplete({ "mosaikor-cli", "--printer", "=", "z" }),
        std::vector<std::string> { "zweite" });
    EXPECT_EQ(
        BashComplete({ "mosaikor-cli", "--printer", "r" }), std::vector<std::string> { "roh" });
}

TEST_F(CompletionQueueTest, BashListsTheQueuesOfTheProgramOnThePathNotOfTheTypedCommand)
{
    // A "mosaikor-cli" in the current folder that leaves a mark if it runs: completing in that
    // folder, with the word typed as "./mosaikor-cli", still asks the one on PATH.
    const testutil::TTempDir folder;
    testutil::WriteFileBytes(folder.File("mosaikor-cli"), "#!/bin/sh\ntouch gelaufen\n");
    std::filesystem::permissions(folder.File("mosaikor-cli"), std::filesystem::perms::owner_all);
    EXPECT_EQ(BashComplete({ "./mosaikor-cli", "-P", "" }, folder.Path()),
        Sorted({ "gesperrt", "roh", "zweite" }));
    EXPECT_FALSE(std::filesystem::exists(folder.File("gelaufen")));
}

// fish's own answer for a command line: "candidate<TAB>description" lines.
std::vector<std::string> FishComplete(
    const std::string& Line, const std::string& Folder = ".", bool WithDescriptions = false)
{
    const testutil::TProcessResult result = testutil::RunProcess("fish",
        { "--no-config", "-c",
            "set -gx PATH " + Quoted(MOSAIKOR_BINARY_DIR) + " $PATH; source "
                + Quoted(Source + "mosaikor-cli.fish") + "; or exit 91; complete -C "
                + Quoted(Line) },
        {}, 60000, Folder);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    std::vector<std::string> lines = Lines(result.Out);
    if (!WithDescriptions)
        for (std::string& line : lines)
            line = line.substr(0, line.find('\t'));
    return Sorted(lines);
}

bool HaveShell(const char* Name) { return !QStandardPaths::findExecutable(Name).isEmpty(); }

TEST(CompletionTest, FishOffersOptionsValuesAndTheEpsFilesOfTheDirectory)
{
    if (!HaveShell("fish"))
        GTEST_SKIP() << "fish fehlt (Paket fish)";
    EXPECT_EQ(FishComplete("mosaikor-cli --fo"), Sorted({ "--font", "--font-size", "--format" }));
    EXPECT_EQ(FishComplete("mosaikor-cli --font "),
        Sorted({ "times", "helvetica", "courier", "symbol" }));
    EXPECT_EQ(FishComplete("mosaikor-cli --format "), Sorted({ "ps", "pdf", "png" }));

    const TEpsFolder folder;
    const testutil::TTempDir elsewhere;
    EXPECT_EQ(FishComplete("mosaikor-cli -d ", folder.Path()), Sorted({ "mit Raum/", "unter/" }));
    for (const std::string& line : { "mosaikor-cli -d " + Quoted(folder.Path()) + " ",
             "mosaikor-cli --directory=" + Quoted(folder.Path()) + " " })
        EXPECT_EQ(FishComplete(line, elsewhere.Path()), EpsNames) << line;
    folder.ExpectNothingRan(elsewhere.Path());
}

TEST_F(CompletionQueueTest, FishOffersTheQueuesOfTheScheduler)
{
    if (!HaveShell("fish"))
        GTEST_SKIP() << "fish fehlt (Paket fish)";
    EXPECT_EQ(FishComplete("mosaikor-cli -P "), Sorted({ "gesperrt", "roh", "zweite" }));
}

TEST(CompletionTest, ZshParsesTheCompletionAndCompinitTakesItForTheCommand)
{
    if (!HaveShell("zsh"))
        GTEST_SKIP() << "zsh fehlt (Paket zsh)";
    const testutil::TProcessResult parsed =
        testutil::RunProcess("zsh", { "-n", Source + "_mosaikor-cli" });
    EXPECT_EQ(parsed.ExitCode, 0) << parsed.Err;

    const testutil::TTempDir home;
    const testutil::TProcessResult registered = testutil::RunProcess("zsh",
        { "-f", "-c",
            "fpath=(" + Quoted(MOSAIKOR_SOURCE_DIR "/completions")
                + " $fpath); autoload -Uz compinit; compinit -u -d " + Quoted(home.File("dump"))
                + "; print -r -- $_comps[mosaikor-cli]" });
    EXPECT_EQ(registered.ExitCode, 0) << registered.Err;
    EXPECT_EQ(registered.Out, "_mosaikor-cli\n");
}

} // namespace
