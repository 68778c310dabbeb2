#include "job/targets/OwnOutput.h"

TOwnOutput TOwnOutput::OfFile(const std::string& Path)
{
    TOwnOutput own;
    // Standard output redirected into a file of the directory must not be read as an input
    // either; the file it leads to is known by its status.
    if (Path.empty()) {
        own.FStatus = StandardOutputStatus();
        return own;
    }
    own.FPath = Path;
    own.FStatus = FileStatus(Path);
    return own;
}
