#include "job/sheet/CellWriter.h"

#include "job/pieces/CellPiece.h"
#include "job/pieces/SourceFile.h"
#include "job/sheet/Caption.h"
#include "job/sheet/JobFeedback.h"
#include "job/targets/ByteSink.h"
#include "lib/PSNumbers.h"
#include "lib/PSStrings.h"
#include "lib/PathTexts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The bytes of the section that go into the document.
struct TDataExtent
{
    std::int64_t Length = 0;
    bool EndsWithLineEnd = false;
};

// The section without the run of Ctrl-D bytes at its very end: sent to a printer port, a
// Ctrl-D ends the print job, and the rest of the sheet would be lost. Read from the back,
// through the file's kept blocks.
TDataExtent MeasureData(TSourceFile& In, const TEpsSection& Section)
{
    for (std::int64_t last = Section.Offset + Section.Length - 1; last >= Section.Offset;) {
        std::int64_t start = 0;
        const std::string_view block = In.BlockAt(last, start);
        const std::int64_t low = std::max(Section.Offset, start);
        // A file that has become shorter holds less than its blocks should.
        for (std::int64_t at = std::min<std::int64_t>(last, start + std::ssize(block) - 1);
             at >= low; --at) {
            const auto byte =
                static_cast<std::uint8_t>(block[static_cast<std::size_t>(at - start)]);
            if (byte != 4)
                return { at - Section.Offset + 1, byte == '\n' || byte == '\r' };
        }
        last = start - 1;
    }
    return {};
}

std::string Cm(double Value) { return FormatFixed(Value, 4, 1, '.') + " cm"; }

// Takes a boolean off the operand stack and, when it is true, marks the cell as one whose
// PostScript failed.
void WriteFailureMark(TSinkLines& Out, const TThumbnailCell& Cell)
{
    const std::string font = "/" + std::string(PSFontName(Cell.Font));
    // The mark of a file whose PostScript failed: a thin frame around the cell and the text,
    // in a font set afresh. It runs in "stopped" inside its own graphics state, so that even a
    // broken font or interpreter state the file left behind costs at most the mark itself.
    const std::string side = Cm(Cell.Side);
    Out.WriteAnsiStringLine("{ gsave mark { 0.5 setlinewidth newpath " + Cm(Cell.X) + " "
        + Cm(Cell.Y) + " moveto " + side + " 0 rlineto 0 " + side + " rlineto " + side
        + " neg 0 rlineto closepath stroke");
    Out.WriteAnsiStringLine(font + " findfont " + FormatInteger(Cell.Font.PSSize)
        + " scalefont setfont " + Cm(Cell.X + Cell.Side * 0.05) + " " + Cm(Cell.Y + Cell.Side * 0.5)
        + " moveto (PostScript-Fehler) show } stopped cleartomark grestore } bind if");
}

} // namespace

std::string DocumentName(const std::string& Path)
{
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool WriteThumbnail(TByteSink& Out, const std::string& FileName, double OX, double OY, double S,
    const TThumbnailCell& Cell, TJobFeedback& Feedback)
{
    TSourceFile in;
    if (!in.Open(FileName)) {
        Feedback.ShowError(
            "Mosaikor", "EPS-Datei: \n" + ShortenPath(FileName, 40) + "\n nicht gefunden!");
        return false;
    }
    WriteThumbnail(Out, in, OX, OY, S, Cell);
    return true;
}

void WriteThumbnail(TByteSink& Sink, TSourceFile& In, double OX, double OY, double S,
    const TThumbnailCell& Cell, const std::string& DisplayName)
{
    const TEpsSection section = In.Section();
    const TDataExtent data = MeasureData(In, section);
    TCellPiece piece { DisplayName.empty() ? DocumentName(In.FileName()) : DisplayName, In.Handle(),
        In.FileName(), {}, false };
    piece.AddFile(section.Offset, data.Length);
    piece.FileEndsWithLineEnd = data.EndsWithLineEnd;
    WriteCellPiece(Sink, piece, OX, OY, S, Cell);
}

void WriteCellPiece(TByteSink& Sink, const TCellPiece& Piece, double OX, double OY, double S,
    const TThumbnailCell& Cell)
{
    TSinkLines Out(Sink);
    const std::string beginLine =
        "%%BeginDocument: (" + PostScriptStringBody(Piece.DocumentName) + ")\r\n";
    const bool endsWithLineEnd = Piece.EndsWithLineEnd();
    const std::string count = FormatInteger(
        static_cast<long long>(beginLine.size()) + Piece.Size() + (endsWithLineEnd ? 0 : 2));
    const std::string scale = FormatFixed(S, 6, 4, '.');

    const std::string font = "/" + std::string(PSFontName(Cell.Font));

    // The save object, the stack depths and the state that "restore" does not bring back wait
    // in a dictionary of ours in userdict, out of the file's way (producers define the usual
    // Adobe names themselves).
    Out.WriteAnsiStringLine("save");
    Out.WriteAnsiStringLine("userdict /MosaikorEPS 16 dict dup /Save 6 -1 roll put put");
    // The page operators do nothing, and neither does "quit", which would end the whole
    // document, nor "initclip", which would let the file paint over its neighbours.
    Out.WriteAnsiStringLine("/copypage {} bind def /showpage {} bind def /erasepage {} bind def");
    Out.WriteAnsiStringLine(
        "/setpagedevice {pop} bind def /quit {} bind def /initclip {} bind def");
    // The same in userdict, for a file that ends the dictionary current when it starts.
    Out.WriteAnsiStringLine("userdict begin /copypage {} bind def /showpage {} bind def "
                            "/erasepage {} bind def /setpagedevice {pop} bind def");
    Out.WriteAnsiStringLine("/quit {} bind def /initclip {} bind def end");
    // Nothing the file draws leaves its cell: a file that paints beyond its box (or whose box
    // is unreadable and so taken as 0 0 1 1) cannot cover its neighbours.
    Out.WriteAnsiStringLine(
        Cm(Cell.X) + " " + Cm(Cell.Y) + " " + Cm(Cell.Side) + " " + Cm(Cell.Side) + " rectclip");
    Out.WriteAnsiStringLine(Cm(OX) + " " + Cm(OY) + " translate");
    Out.WriteAnsiStringLine(scale + " " + scale + " scale");
    // Global VM is not restored: the allocation mode, the definitions in globaldict and the
    // caption font as the global font directory holds it are recorded, so that a file that
    // changes them (a file cut short after "true setglobal", a producer's procedure set
    // defined globally over an operator's name, a font of the caption's name defined
    // globally) cannot spoil the cells and captions after it.
    Out.WriteAnsiStringLine("MosaikorEPS /Global currentglobal put MosaikorEPS /GlobalDefs "
                            "globaldict length dict put");
    Out.WriteAnsiStringLine("globaldict { MosaikorEPS /GlobalDefs get 3 1 roll put } forall");
    Out.WriteAnsiStringLine("MosaikorEPS /Font GlobalFontDirectory " + font
        + " known { GlobalFontDirectory " + font + " get } { null } ifelse put");
    Out.WriteAnsiStringLine("MosaikorEPS /Operands count 2 sub put MosaikorEPS /Dicts "
                            "countdictstack array dictstack put");
    // One procedure, scanned and bound before the file runs, so that nothing the file defines
    // changes its meaning. It reads the file's bytes through a filter over their exact count
    // (the file's "currentfile" is that filter, so inline data reads the file's own bytes and
    // never beyond), runs them in "stopped", skips what an error left unread, and cleans the
    // stacks. An outer filter that the file cannot see is the one that is skipped to its end,
    // so even a file that closes its "currentfile" leaves the document in step.
    Out.WriteAnsiStringLine("{ currentfile " + count
        + " () /SubFileDecode filter dup //MosaikorEPS exch /Source exch put");
    Out.WriteAnsiStringLine(
        count + " () /SubFileDecode filter cvx stopped //MosaikorEPS exch /Failed exch put");
    // The allocation mode first: in global mode the arrays below would be global, and storing
    // the local dictionaries in them fails.
    Out.WriteAnsiStringLine(
        "//MosaikorEPS /Global get setglobal //MosaikorEPS /Source get flushfile");
    Out.WriteAnsiStringLine(
        "count //MosaikorEPS /Operands get sub dup 0 gt { { pop } repeat } { pop } ifelse");
    // The dictionary stack goes back to the one recorded: the dictionaries above the first
    // place where it differs are ended (those the file began and left open), and the recorded
    // ones from there on are begun again (those the file ended without beginning them). The
    // file's own dictionaries would make the restore fail; a missing one of ours would leave
    // the rest of the document without its definitions.
    Out.WriteAnsiStringLine("//MosaikorEPS /Dicts get countdictstack array dictstack 0");
    Out.WriteAnsiStringLine(
        "{ dup 2 index length ge { exit } if dup 3 index length ge { exit } if");
    Out.WriteAnsiStringLine("2 index 1 index get 2 index 2 index get ne { exit } if 1 add } loop");
    Out.WriteAnsiStringLine("1 index length 1 index sub { end } repeat exch pop");
    Out.WriteAnsiStringLine("1 index length 1 index sub getinterval { begin } forall");
    // globaldict as recorded: the file's new names removed, changed ones put back; then the
    // caption font. Inside "stopped", so that a file that made either read-only costs only
    // this repair.
    Out.WriteAnsiStringLine("mark { [ //globaldict { pop dup //MosaikorEPS /GlobalDefs get exch "
                            "known { pop } if } forall ]");
    Out.WriteAnsiStringLine("{ //globaldict exch undef } forall //MosaikorEPS /GlobalDefs get "
                            "{ //globaldict 3 1 roll put } forall");
    Out.WriteAnsiStringLine("//GlobalFontDirectory " + font + " known { //GlobalFontDirectory "
        + font + " get } { null } ifelse //MosaikorEPS /Font get 2 copy ne");
    Out.WriteAnsiStringLine("{ currentglobal true setglobal 3 1 roll exch pop dup null eq { pop "
        + font + " undefinefont } { " + font + " exch definefont pop } ifelse setglobal }");
    Out.WriteAnsiStringLine("{ pop pop } ifelse } stopped cleartomark");
    Out.WriteAnsiStringLine("//MosaikorEPS /Failed get //MosaikorEPS /Save get } bind exec");
    Out.WriteAnsiString(beginLine);
    for (const TPieceSegment& segment : Piece.Segments) {
        if (segment.IsText())
            Out.WriteAnsiString(segment.Text);
        else
            Sink.CopyRange(Piece.Fd, segment.Offset, segment.Length, Piece.SourceName);
    }
    if (!endsWithLineEnd)
        Out.WriteNewline();
    Out.WriteAnsiStringLine("%%EndDocument");
    Out.WriteAnsiStringLine("restore");

    WriteFailureMark(Out, Cell);
}

void WriteFailedCell(TByteSink& Sink, const TThumbnailCell& Cell)
{
    TSinkLines Out(Sink);
    Out.WriteAnsiStringLine("true");
    WriteFailureMark(Out, Cell);
}
