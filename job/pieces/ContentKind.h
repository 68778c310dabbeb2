#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// What a file holds, told from its first bytes and never from its name: a photo named
// "bild.eps" is a JPEG, and a drawing named "scan" is still PostScript.
enum class TContentKind {
    PostScript, // "%!": EPS and plain PostScript
    DosBinaryEps, // C5 D0 D3 C6: a PostScript section beside its previews
    Jpeg,
    Png,
    Tiff, // either byte order
    Pdf,
    Svg, // SVG text, or gzip data (SVGZ) that the renderer unpacks and checks
    Unknown,
};

// The number of first bytes that DetectContentKind needs to see to tell every kind; fewer (a short
// file) are fine.
inline constexpr std::size_t ContentKindProbeSize = 1024;

// The kind of a file that begins with Head (its first bytes, up to ContentKindProbeSize of them).
// A PDF's "%PDF-" may follow up to 1 KiB of other bytes, as readers accept; an SVG may begin
// with a byte order mark, blanks, an XML declaration, comments or a DOCTYPE before "<svg".
TContentKind DetectContentKind(std::string_view Head);

// An ending of file names (in lower case, without the dot) and the kind such a file usually
// holds.
struct TContentEnding
{
    std::string_view Ending;
    TContentKind Kind;
};

// Every ending the sheet knows, PostScript first, in the order that lists of them show: the
// one table that the file dialog's filter and the shell completions offer.
std::span<const TContentEnding> ContentKindEndings();

// The kind that a file of this name usually holds, by its ending in any letter case ("BILD.JPG":
// Jpeg); Unknown for other endings. Only a guess, for work done ahead of reading a file (the
// chooser's type names, which files to render or decode early): what a file is, its first bytes
// tell.
TContentKind ContentKindByEnding(std::string_view Name);

// The kind's name for messages and the file lists ("JPEG-Bild").
std::string_view ContentKindName(TContentKind Kind);
