/*
 * Tells what a file holds, either from its first bytes or from the ending of its name.
 * DetectContentKind tries signatures in a fixed order and leaves the SVG text scan for last; the
 * first match wins. ContentKindByEnding searches the table from ContentKindEndings instead and
 * never looks at the bytes, so the two can disagree about one file.
 */
#include "job/pieces/ContentKind.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace {

bool StartsWith(std::string_view Text, std::string_view Prefix)
{
    // substr stops at the end of Text, so a Text shorter than Prefix compares unequal.
    return Text.substr(0, Prefix.size()) == Prefix;
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Text of an SVG file: what may stand before its root element is skipped (blanks, an XML
// declaration, processing instructions, comments, a DOCTYPE), and the root must be "svg",
// with or without a namespace prefix.
bool LooksLikeSvg(std::string_view Text)
{
    if (StartsWith(Text, "\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    // Each round drops one construct: "<?xml?><!--x--><svg>" takes two rounds and leaves the loop
    // at "<svg>".
    for (;;) {
        while (!Text.empty() && IsBlank(Text.front()))
            Text.remove_prefix(1);
        if (StartsWith(Text, "<?") || StartsWith(Text, "<!DOCTYPE")
            || StartsWith(Text, "<!doctype")) {
            const std::size_t end = Text.find('>');
            if (end == std::string_view::npos)
                return false;
            Text.remove_prefix(end + 1);
        } else if (StartsWith(Text, "<!--")) {
            const std::size_t end = Text.find("-->");
            if (end == std::string_view::npos)
                return false;
            Text.remove_prefix(end + 3);
        } else {
            break;
        }
    }
    if (!StartsWith(Text, "<"))
        return false;
    Text.remove_prefix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < Text.size() && !IsBlank(Text[nameEnd]) && Text[nameEnd] != '>'
        && Text[nameEnd] != '/')
        ++nameEnd;
    std::string_view name = Text.substr(0, nameEnd);
    // "<svg:svg " gives the name "svg:svg", of which "svg" remains.
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    // An SVG that the probe cuts inside its root element's name is still told apart: the name
    // must end inside the probe.
    return name == "svg" && nameEnd < Text.size();
}

} // namespace

TContentKind DetectContentKind(std::string_view Head)
{
    // The cap keeps the answer independent of how much the caller read, and bounds the searches
    // below.
    if (Head.size() > ContentKindProbeSize)
        Head = Head.substr(0, ContentKindProbeSize);
    if (StartsWith(Head, "%!"))
        return TContentKind::PostScript;
    if (StartsWith(Head, "\xC5\xD0\xD3\xC6"))
        return TContentKind::DosBinaryEps;
    if (StartsWith(Head, "\xFF\xD8\xFF"))
        return TContentKind::Jpeg;
    if (StartsWith(Head, "\x89PNG\r\n\x1A\n"))
        return TContentKind::Png;
    // The explicit length 4 is needed because the signatures contain a NUL: without it "MM\0*"
    // would shrink to "MM" and match plain text.
    if (StartsWith(Head, std::string_view("II*\0", 4))
        || StartsWith(Head, std::string_view("MM\0*", 4)))
        return TContentKind::Tiff;
    // Searched for in the whole probe, so bytes ahead of the mark do no harm.
    if (Head.find("%PDF-") != std::string_view::npos)
        return TContentKind::Pdf;
    // The gzip signature alone decides; nothing is unpacked to look for an SVG root.
    if (StartsWith(Head, "\x1F\x8B"))
        return TContentKind::Svg;
    if (LooksLikeSvg(Head))
        return TContentKind::Svg;
    return TContentKind::Unknown;
}

std::span<const TContentEnding> ContentKindEndings()
{
    // Static, because the returned span only points at the table. Endings must be lower case and
    // without the dot to be found by ContentKindByEnding.
    static constexpr TContentEnding Endings[] = { { "eps", TContentKind::PostScript },
        { "ps", TContentKind::PostScript }, { "epsf", TContentKind::PostScript },
        { "epsi", TContentKind::PostScript }, { "jpg", TContentKind::Jpeg },
        { "jpeg", TContentKind::Jpeg }, { "jpe", TContentKind::Jpeg }, { "png", TContentKind::Png },
        { "tif", TContentKind::Tiff }, { "tiff", TContentKind::Tiff }, { "pdf", TContentKind::Pdf },
        { "svg", TContentKind::Svg }, { "svgz", TContentKind::Svg } };
    return Endings;
}

TContentKind ContentKindByEnding(std::string_view Name)
{
    const std::size_t dot = Name.rfind('.');
    // A slash behind the last dot means that the dot belongs to a folder: "a.png/b" has no ending.
    if (dot == std::string_view::npos || Name.find('/', dot) != std::string_view::npos)
        return TContentKind::Unknown;
    std::string ending(Name.substr(dot + 1));
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TContentEnding& entry : ContentKindEndings()) {
        if (entry.Ending == ending)
            return entry.Kind;
    }
    return TContentKind::Unknown;
}

std::string_view ContentKindName(TContentKind Kind)
{
    switch (Kind) {
    case TContentKind::PostScript:
        return "PostScript";
    case TContentKind::DosBinaryEps:
        return "EPS mit Vorschau";
    case TContentKind::Jpeg:
        return "JPEG-Bild";
    case TContentKind::Png:
        return "PNG-Bild";
    case TContentKind::Tiff:
        return "TIFF-Bild";
    case TContentKind::Pdf:
        return "PDF-Dokument";
    case TContentKind::Svg:
        return "SVG-Zeichnung";
    case TContentKind::Unknown:
        break;
    }
    return "unbekannt";
}
