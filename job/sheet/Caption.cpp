#include "job/sheet/Caption.h"

#include "job/targets/ByteSink.h"
#include "lib/PSNumbers.h"
#include "lib/PSStrings.h"

#include <string_view>

namespace {

bool IsAscii(const std::string& Text)
{
    for (const char c : Text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The re-encoding of the caption font, for names outside ASCII. The base is ISOLatin1Encoding,
// which matches Windows-1252 in 0xA0..0xFF; in 0x80..0x9F it holds accents where Windows-1252
// has the euro sign, typographic quotes, dashes and a few letters, so those codes get the
// glyphs of Windows-1252. Code 45 is the hyphen, as in the font's own encoding (ISOLatin1Encoding
// has the longer minus there). The font keeps its own encoding when it has no Latin glyphs to
// offer (Symbol), since the new encoding would leave it nothing to show.
constexpr std::string_view ReencodeLines[] = {
    "dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall",
    "/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put dup 128",
    "[ /Euro /.notdef /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl",
    "/circumflex /perthousand /Scaron /guilsinglleft /OE /.notdef /Zcaron /.notdef",
    "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash",
    "/tilde /trademark /scaron /guilsinglright /oe /.notdef /zcaron /Ydieresis ] putinterval def",
    "currentdict end /Mosaikor-CaptionFont exch definefont",
};

} // namespace

void WriteCaption(TByteSink& Sink, const std::string& Name, double X, double Y, const TPSFont& Font)
{
    TSinkLines Out(Sink);
    const std::string fontName = PSFontName(Font);
    Out.WriteAnsiStringLine("save");
    Out.WriteAnsiStringLine("/" + fontName + " findfont");
    if (!IsAscii(Name) && fontName != "Symbol") {
        for (const std::string_view line : ReencodeLines)
            Out.WriteAnsiStringLine(line);
    }
    Out.WriteAnsiStringLine(FormatInteger(Font.PSSize) + " scalefont setfont");
    Out.WriteAnsiStringLine(
        FormatFixed(X, 4, 1, '.') + " cm " + FormatFixed(Y, 4, 1, '.') + " cm moveto");
    Out.WriteAnsiStringLine("(" + PostScriptStringBody(Name) + ") show");
    Out.WriteAnsiStringLine("restore");
}
