// mosaikor-cli's option parser on any command line (the input split at NUL bytes into the
// arguments): it accepts or refuses with a usage error, and what it accepts lies in the ranges
// the job checks again.

#include "FuzzInput.h"

#include "cli/CliOptions.h"
#include "job/settings/SettingsCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> args = fuzzinput::Parts(fuzzinput::Text(Data, Size), 64);
    // --settings reads a file; keep the names to the fuzzer's own folder.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--settings", 0) == 0)
            args[i] = "--settings=" + fuzzinput::Folder() + "/none.ini";
    }
    try {
        const TCliOptions options = ParseCliOptions(args);
        if (options.Action == TCliAction::Run && !options.FromSettingsFile
            && SettingsProblem(options.Settings))
            fuzzinput::Fail("the options accepted a setting the job refuses");
    } catch (const ECliUsageError&) {
    }
    return 0;
}
