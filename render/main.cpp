#include "render/PdfPiece.h"
#include "render/SvgPiece.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// mosaikor-render: one PDF page or SVG drawing as an EPS piece (its box and its PostScript)
// for a cell of the contact sheet. The job runs it as a child process with limits of time and
// memory, so that a library that crashes or hangs on a hostile file costs one cell.
//
//   mosaikor-render --pdf|--svg [--cell POINTS] [--output FILE] FILE
//
// The piece goes to standard output unless --output names a file. Exit status: 0 the piece is
// complete, 1 the file cannot be rendered (the reason, German, on standard error), 2 usage.
namespace {

constexpr const char* Usage =
    "Aufruf: mosaikor-render --pdf|--svg [--cell PUNKTE] [--output DATEI] DATEI\n";

int UsageError(const std::string& Text)
{
    std::cerr << "mosaikor-render: " << Text << '\n' << Usage;
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    enum class TKind { None, Pdf, Svg } kind = TKind::None;
    double cellSide = 0.0;
    std::string output;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pdf")
            kind = TKind::Pdf;
        else if (arg == "--svg")
            kind = TKind::Svg;
        else if (arg == "--cell" && i + 1 < argc) {
            char* end = nullptr;
            cellSide = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(cellSide >= 0.0))
                return UsageError("keine Zellengröße: " + std::string(argv[i]));
        } else if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--help") {
            std::cout << Usage;
            return 0;
        } else if (arg == "--" && i + 2 == argc)
            input = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && input.empty())
            input = arg;
        else
            return UsageError("unbekannte Angabe: " + arg);
    }
    if (kind == TKind::None || input.empty())
        return UsageError("Art und Datei fehlen");

    int fd = STDOUT_FILENO;
    if (!output.empty()) {
        fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::cerr << "mosaikor-render: " << output << ": " << std::strerror(errno) << '\n';
            return 1;
        }
    }
    const TRenderResult result = kind == TKind::Pdf ? RenderPdfPiece(input, cellSide, fd)
                                                    : RenderSvgPiece(input, cellSide, fd);
    if (fd != STDOUT_FILENO && ::close(fd) != 0 && result.Ok) {
        std::cerr << "mosaikor-render: " << output << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    if (!result.Ok) {
        std::cerr << result.Reason << '\n';
        return 1;
    }
    return 0;
}
