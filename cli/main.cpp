#include "cli/CliFeedback.h"
#include "cli/CliOptions.h"
#include "cli/PrinterList.h"
#include "job/settings/JobTools.h"
#include "job/sheet/RunJob.h"
#include "platform/CancelSignals.h"
#include "platform/ExecutablePath.h"
#include "platform/Terminal.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

// mosaikor-cli: the contact sheet from a script or over ssh. It reads the command line into
// job settings, runs the job and turns its result into the exit status.
int main(int argc, char* argv[])
{
    TCliOptions options;
    try {
        options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ECliUsageError& error) {
        std::cerr << "mosaikor-cli: " << error.what() << '\n';
        return 2;
    }

    switch (options.Action) {
    case TCliAction::Help:
        std::cout << CliUsageText();
        return 0;
    case TCliAction::Version:
        std::cout << "mosaikor-cli " << MOSAIKOR_VERSION << '\n';
        return 0;
    case TCliAction::ListPrinters:
        return ListPrinters(std::cout, std::cerr, StandardOutputIsTerminal());
    case TCliAction::Run:
        break;
    }

    try {
        const bool terminal = StandardErrorIsTerminal();
        TCliFeedback feedback(std::cerr, !options.Quiet && terminal, terminal);
        if (!options.SettingsWarning.empty())
            feedback.ShowError({}, options.SettingsWarning);
        // SIGINT, SIGTERM and SIGHUP cancel the job as the window's "Abbrechen" does.
        CatchCancelSignals();
        const TJobTools tools = JobToolsBeside(ExecutableFilePath());
        const TJobResult result = options.ToStandardOutput
            ? RunJobToStandardOutput(options.Settings, feedback, tools)
            : RunJob(options.Settings, feedback, tools, options.Ports);
        return CliExitCode(result, CaughtCancelSignal());
    } catch (const std::exception& error) {
        // RunJob reports its own failures; this is only for what it cannot (no memory).
        std::cerr << "mosaikor-cli: " << error.what() << '\n';
        return 1;
    }
}
