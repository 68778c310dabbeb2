/*
 * Builds the command line of a Ghostscript process and reduces a failed start or its output to one
 * reason text. The functions share no state.
 */
#include "job/targets/ghostscript/Ghostscript.h"

#include "platform/ChildProcess.h"

std::vector<std::string> GhostscriptArguments(
    TGhostscriptInput Input, const std::vector<std::string>& Rest)
{
    std::vector<std::string> args { "-q", "-dSAFER" };
    if (Input == TGhostscriptInput::Document)
        args.push_back("-dBATCH");
    args.push_back("-dNOPAUSE");
    args.push_back("-dNOPROMPT");
    // Rest goes last because Ghostscript applies a switch only to the files named after it.
    args.insert(args.end(), Rest.begin(), Rest.end());
    return args;
}

std::string GhostscriptStartFailure(const TChildProcess& Child)
{
    return Child.ProgramMissing() ? std::string(GhostscriptMissing) : Child.ErrorString();
}

std::string GhostscriptErrorLine(const std::string& Output)
{
    std::string last;
    std::size_t start = 0;
    while (start < Output.size()) {
        std::size_t end = Output.find('\n', start);
        if (end == std::string::npos)
            end = Output.size();
        std::string line = Output.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // Leaving out the first letter matches "Error" and "error" alike.
        if (line.find("rror") != std::string::npos)
            return line;
        if (!line.empty())
            last = line;
        // For a last line without a newline, end is Output.size(), so start passes it and the loop
        // ends.
        start = end + 1;
    }
    return last;
}
