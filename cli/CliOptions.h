#pragma once

#include "job/settings/JobSettings.h"
#include "job/targets/OutputTarget.h"
#include "lib/Errors.h"

#include <string>
#include <utility>
#include <vector>

// A bad command line. what() is the one German line shown to the user, naming the option and
// what it allows; the program then exits with status 2.
class ECliUsageError : public EMosaikorError
{
public:
    using EMosaikorError::EMosaikorError;
};

enum class TCliAction {
    Run, // make the contact sheet
    Help, // print the usage text
    Version, // print the version
    ListPrinters, // list the print queues
};

// What the command line asks for.
struct TCliOptions
{
    TCliAction Action = TCliAction::Run;
    JobSettings Settings; // the job, the settings-file defaults overridden by the options
    bool ToStandardOutput = false; // "-o -": the document goes to standard output
    bool Quiet = false; // no progress display
    TPortDevices Ports = DefaultPortDevices(); // the devices of LPT1..LPT4
    bool FromSettingsFile = false; // --settings: the file gave the target and the names
    std::string SettingsWarning; // --settings named a file not read or with bad values: why
};

// One option as it was written, with its value if it takes one ("--rows 3", "--rows=3",
// "-d DIR", "-dDIR"). Name is the option's long form ("--rows") for every spelling.
struct TCliArgument
{
    std::string Name;
    std::string Value;
};

// The command line split into options (in their order) and the names or patterns.
struct TCliArguments
{
    std::vector<TCliArgument> Options;
    std::vector<std::string> Items;
};

// The settings of a job before any option: the defaults of the settings file (rows of 2, one
// copy, portrait, paper 21.0 x 29.6, margins 0.5, distance 1.0, Helvetica 10).
JobSettings DefaultCliSettings();

// Splits Args (without the program name) into options and items, checking only that each
// option exists and has its value. "--" ends the options. Throws ECliUsageError.
TCliArguments SplitCliArguments(const std::vector<std::string>& Args);

// Applies the options, in order, to Options.Settings and the other fields, then the items
// (joined with ";" into Files), and checks what concerns the whole line (exactly one of
// --output and --port, at least one item; with FromSettingsFile the file's target and file
// names count for them). Throws ECliUsageError.
//
// The three steps are kept apart so that an option which loads settings from a file can be
// applied first, between the defaults and the other options.
void ApplyCliArguments(const TCliArguments& Arguments, TCliOptions& Options);

/**
 * Reads the whole command line: defaults first, or with --settings FILE everything the
 * window's settings file holds (the target and the ports included, the first entries of its
 * histories as directory and names; a missing file gives the window's defaults, with a
 * warning; the file is
 * never written), then every option overrides.
 * Numbers always use "." as the decimal separator, whatever the locale.
 * Throws ECliUsageError for anything it cannot accept; nothing is opened meanwhile.
 *
 *     TCliOptions options = ParseCliOptions({ "--columns", "3", "-o", "out.ps", "*.eps" });
 */
TCliOptions ParseCliOptions(const std::vector<std::string>& Args);

// The usage text for --help (German, several lines, ending with a line break).
std::string CliUsageText();
