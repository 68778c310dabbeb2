#include "job/targets/OutputTarget.h"

#include "job/targets/FileSink.h"
#include "job/targets/OutputFormat.h"
#include "job/targets/PortAssignment.h"
#include "job/targets/cups/CupsSink.h"
#include "job/targets/ghostscript/GhostscriptSink.h"
#include "lib/Errors.h"
#include "platform/PlatformFile.h"

#include <string>
#include <utility>

namespace {

constexpr const char* StandardOutputName = "Standardausgabe";
constexpr const char* NoSuchPort = "Diesen Anschluss gibt es nicht.";

// What stands behind the port of Settings: nothing for a file or standard output, or a port
// number outside 1..4.
const std::string* PortOf(const JobSettings& Settings, const TTargetOptions& Options)
{
    if (Options.StandardOutput || Settings.Printer < 1
        || Settings.Printer > static_cast<int>(Options.Ports.size()))
        return nullptr;
    // Ports count from 1 and the array from 0, so Printer 3 gives Ports[2]. The pointer leads into
    // Options and lasts no longer than it does.
    return &Options.Ports[static_cast<std::size_t>(Settings.Printer - 1)];
}

} // namespace

std::string TargetName(
    int Printer, const std::string& Directory, const std::string& PrintFile, TPathStyle Style)
{
    // A number outside 1..4 gets a name too: 7 gives "LPT7", which the error about a missing port
    // then reports.
    if (Printer != 0)
        return "LPT" + std::to_string(Printer);
    return OutputPath(Directory, PrintFile, Style);
}

std::string OutputPath(const std::string& Directory, const std::string& PrintFile, TPathStyle Style)
{
    return JoinPath(Directory, PrintFile, "", Style);
}

std::string TargetDisplayName(const JobSettings& Settings, const TTargetOptions& Options)
{
    if (Options.StandardOutput)
        return StandardOutputName;
    // A port that stands for a print queue is called by the queue's name.
    if (const std::string* port = PortOf(Settings, Options); port && IsQueuePort(*port))
        return QueueDisplayName(QueueOfPort(*port));
    // For a file this is the full path, and OpenTarget creates the file under this very text.
    return TargetName(Settings.Printer, Settings.Directory, Settings.PrintFile);
}

TOutputFormat TargetFormat(const JobSettings& Settings, const TTargetOptions& Options)
{
    if (Options.StandardOutput)
        return FileTargetFormat(Settings.Format, "");
    // Holds for a number outside 1..4 as well, so such a job passes by Ghostscript and reaches the
    // NoSuchPort error in OpenTarget.
    if (Settings.Printer != 0)
        return TOutputFormat::PostScript;
    return FileTargetFormat(Settings.Format, OutputPath(Settings.Directory, Settings.PrintFile));
}

bool TargetKeepsCutShortDocument(const JobSettings& Settings, const TTargetOptions& Options)
{
    const std::string* port = PortOf(Settings, Options);
    // A queue's format is PostScript like that of any port, so the format alone does not rule it
    // out.
    return TargetFormat(Settings, Options) == TOutputFormat::PostScript
        && !(port && IsQueuePort(*port));
}

std::unique_ptr<TByteSink> OpenTarget(const JobSettings& Settings, const TTargetOptions& Options)
{
    const std::string name = TargetDisplayName(Settings, Options);
    if (const std::string* port = PortOf(Settings, Options); port && IsQueuePort(*port)) {
        TCupsTarget queue;
        queue.Queue = QueueOfPort(*port);
        queue.JobName = CupsJobName(Settings.Directory);
        queue.Duplex = Settings.Duplex != 0;
        queue.CancelRequested = Options.CancelRequested;
        return OpenCupsSink(queue);
    }
    if (const TOutputFormat format = TargetFormat(Settings, Options);
        format == TOutputFormat::Pdf || format == TOutputFormat::Png) {
        TGhostscriptTarget pages;
        pages.Device =
            format == TOutputFormat::Pdf ? TGhostscriptDevice::Pdf : TGhostscriptDevice::Png;
        pages.Path = Options.StandardOutput ? std::string() : name;
        pages.Name = name;
        pages.PapSize = Settings.PapSize;
        pages.Resolution = Settings.Resolution;
        pages.SmoothGraphics = Settings.PngSmoothGraphics;
        pages.CancelRequested = Options.CancelRequested;
        pages.Processes = Settings.Jobs;
        pages.Program = Options.Tools.Ghostscript;
        pages.PdfMergeModule = Options.Tools.PdfMergeModule;
        return OpenGhostscriptSink(pages);
    }
    auto file = std::make_unique<TPlatformFile>();
    std::string removable; // the file that a cancelled job removes again
    if (Options.StandardOutput) {
        if (!file->AttachStandardOutput())
            throw EFOpenError(name, file->ErrorString());
    } else if (Settings.Printer >= 1
        && Settings.Printer <= static_cast<int>(Options.Ports.size())) {
        const std::string& device = Options.Ports[static_cast<std::size_t>(Settings.Printer - 1)];
        if (const auto problem = PortDeviceProblem(device))
            throw EFOpenError(name, *problem);
        // The reason names the device: "LPT3" alone does not say which one was tried.
        if (!file->OpenDevice(device)) {
            const std::string reason = device + ": " + file->ErrorString();
            throw EFOpenError(name, reason);
        }
        // Asked of the open handle, so that what is refused is what was opened; the open
        // itself changes nothing.
        if (const auto problem = PortDeviceProblem(device, file->Status().Kind))
            throw EFOpenError(name, *problem);
    } else if (Settings.Printer != 0) {
        throw EFOpenError(name, NoSuchPort);
    } else {
        // Nobody else may write the file while the job runs (an exclusive lock).
        if (!file->CreateOutput(name))
            throw EFCreateError(name, file->ErrorString());
        removable = name;
    }
    if (Options.CancelRequested)
        file->SetCancelCheck(Options.CancelRequested);
    // The file made, and what standard output leads to, are no inputs of the job.
    TOwnOutput own;
    if (Options.StandardOutput || Settings.Printer == 0)
        own = TOwnOutput::OfFile(removable);
    return std::make_unique<TFileSink>(
        std::move(file), name, removable, TSinkBuffer::DefaultCapacity, std::move(own));
}
