#pragma once

#include "job/settings/JobSettings.h"
#include "job/settings/JobTools.h"
#include "lib/PathTexts.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class TByteSink;

// The name the output is opened and reported under: "LPT1".."LPT4" for Printer 1..4,
// otherwise OutputPath(Directory, PrintFile).
std::string TargetName(int Printer, const std::string& Directory, const std::string& PrintFile,
    TPathStyle Style = TPathStyle::Native);

// The full path of the output file: PrintFile joined to Directory unless it is absolute.
std::string OutputPath(const std::string& Directory, const std::string& PrintFile,
    TPathStyle Style = TPathStyle::Native);

// How the job's target is opened, beside what its settings say.
struct TTargetOptions
{
    TPortDevices Ports = DefaultPortDevices();
    // The document goes to the process's standard output instead (the command line's "-o -").
    bool StandardOutput = false;
    // Asked while a write waits for a target that takes no data; true ends the job.
    std::function<bool()> CancelRequested;
    // Ghostscript and the PDF merge module for the targets that are made by them.
    TJobTools Tools;
};

// The name that messages give the target: "Standardausgabe", or TargetName of the settings.
std::string TargetDisplayName(const JobSettings& Settings, const TTargetOptions& Options);

// The format of the document at the target: PDF or PNG for a file target that asks for it by
// Settings.Format or by its name (".pdf", ".png"), and for standard output by Settings.Format;
// PostScript otherwise, and always for a port.
TOutputFormat TargetFormat(const JobSettings& Settings, const TTargetOptions& Options);

// Whether a document cut short by a failure stays at the target, as the bytes written to a file
// or a device do. A print queue would print it, and Ghostscript's output of it is no sheet:
// such a target is aborted instead.
bool TargetKeepsCutShortDocument(const JobSettings& Settings, const TTargetOptions& Options);

/**
 * Opens the job's target, the one place where that happens: a port's device for writing (never
 * created), the output file created or emptied and held with an exclusive lock, or standard
 * output. A port whose device is "cups:NAME" ("cups:" the default destination) is a print
 * queue: the document goes there through libcups, named "Mosaikor: " + the directory, with
 * two-sided long-edge printing asked for when Settings.Duplex is on. A PDF or PNG target
 * (TargetFormat) gets the document through Ghostscript, PNG one file per page (NAME-1.png, ...)
 * at Settings.Resolution. A named pipe, as a port's device or as the output file, is opened without
 * waiting: one that nobody reads fails at once. Writes to a pipe or a device that takes no data
 * wait, asking Options.CancelRequested every 100 ms at most. Throws EFOpenError or EFCreateError
 * naming TargetDisplayName ("Fehler beim Öffnen von NAME"), whose Detail() is the reason.
 *
 *     std::unique_ptr<TByteSink> out = OpenTarget(settings, { ports, false, cancelled });
 */
std::unique_ptr<TByteSink> OpenTarget(const JobSettings& Settings, const TTargetOptions& Options);
