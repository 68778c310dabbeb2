#include "job/OutputTarget.h"

#include "lib/Errors.h"
#include "lib/ExtStreams.h"
#include "platform/DirectorySearch.h"

#include <string>
#include <utility>

namespace {

std::size_t LastDelimiter(const std::string& Path, TPathStyle Style)
{
    // Windows itself takes "/" for "\" as well.
    return Style == TPathStyle::Windows ? Path.find_last_of("\\/") : Path.find_last_of('/');
}

// The joined path of Item split into its directory and its last part, the pattern.
std::pair<std::string, std::string> SplitSearchPath(
    const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    const std::string path = JoinPath(Directory, Item, "", Style);
    const std::size_t cut = LastDelimiter(path, Style);
    if (cut == std::string::npos)
        return { std::string(), path };
    // "/x.eps" lies in the root, whose name is the delimiter itself.
    return { cut == 0 ? path.substr(0, 1) : path.substr(0, cut), path.substr(cut + 1) };
}

} // namespace

TPortDevices DefaultPortDevices() { return { "/dev/lp0", "/dev/lp1", "/dev/lp2", "/dev/lp3" }; }

std::string TargetName(
    int Printer, const std::string& Directory, const std::string& PrintFile, TPathStyle Style)
{
    if (Printer != 0)
        return "LPT" + std::to_string(Printer);
    return OutputPath(Directory, PrintFile, Style);
}

std::string OutputPath(const std::string& Directory, const std::string& PrintFile, TPathStyle Style)
{
    return JoinPath(Directory, PrintFile, "", Style);
}

std::unique_ptr<TWriteFileStream> OpenTarget(int Printer, const std::string& Directory,
    const std::string& PrintFile, const TPortDevices& Ports, std::uint32_t BufSize)
{
    const std::string name = TargetName(Printer, Directory, PrintFile);
    if (Printer >= 1 && Printer <= static_cast<int>(Ports.size()))
        return TWriteFileStream::OpenDevice(
            Ports[static_cast<std::size_t>(Printer - 1)], name, BufSize);
    if (Printer != 0)
        throw EFOpenError(
            "Datei \"" + name + "\" kann nicht geöffnet werden. Diesen Anschluss gibt es nicht.");
    // Share 0: nobody else may write the file while the job runs.
    return std::make_unique<TWriteFileStream>(name, 0, BufSize);
}

std::string CutFirstItem(std::string& Text, char Separator)
{
    const std::size_t found = Text.find(Separator);
    if (found == std::string::npos) {
        std::string item = std::move(Text);
        Text.clear();
        return item;
    }
    std::string item = Text.substr(0, found);
    Text.erase(0, found + 1);
    return item;
}

std::string ItemDirectory(const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    return SplitSearchPath(Directory, Item, Style).first;
}

FileListTyp ExpandPattern(const std::string& Directory, const std::string& Item, TPathStyle Style)
{
    const auto [directory, pattern] = SplitSearchPath(Directory, Item, Style);
    FileListTyp names;
    std::string error;
    // "*.eps" is what the window puts into the file box, and it is meant to find BILD.EPS too.
    // Nothing found and nothing searchable are alike to the job: no names, no message.
    if (!FindFiles(directory, pattern, saRegular, names, error, TPatternCase::Ignore))
        names.clear();
    return names;
}
