#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One run of a piece's bytes: text the job made (a procedure, a line end), or a range of the
// open source file that the sink copies as it stands.
struct TPieceSegment
{
    std::string Text; // used when Length is negative
    std::int64_t Offset = 0;
    std::int64_t Length = -1;

    static TPieceSegment FromText(std::string Text) { return { std::move(Text), 0, -1 }; }
    static TPieceSegment FromFile(std::int64_t Offset, std::int64_t Length)
    {
        return { {}, Offset, Length };
    }
    bool IsText() const { return Length < 0; }
    std::int64_t Size() const { return IsText() ? static_cast<std::int64_t>(Text.size()) : Length; }
};

/**
 * What a cell draws: the PostScript of an EPS file, or an image's compressed data behind a short
 * procedure that reads it. The cell writer puts the segments into the document in order, after
 * the line "%%BeginDocument: (DocumentName)", and reads them through a filter over their exact
 * total count; the file ranges come from Fd (named SourceName in read errors).
 *
 *     TCellPiece piece { "a.jpg", fd, "/bilder/a.jpg" };
 *     piece.Add(TPieceSegment::FromText("...procedure...\n"));
 *     piece.Add(TPieceSegment::FromFile(0, size));
 */
struct TCellPiece
{
    std::string DocumentName;
    int Fd = -1;
    std::string SourceName;
    std::vector<TPieceSegment> Segments;
    // Whether the last byte is a line end: the writer adds one (counted) otherwise, so that
    // "%%EndDocument" starts a line. A piece ending in text is told by the text itself.
    bool FileEndsWithLineEnd = false;

    void Add(TPieceSegment Segment) { Segments.push_back(std::move(Segment)); }
    void AddText(std::string Text) { Add(TPieceSegment::FromText(std::move(Text))); }
    void AddFile(std::int64_t Offset, std::int64_t Length)
    {
        Add(TPieceSegment::FromFile(Offset, Length));
    }
    std::int64_t Size() const
    {
        std::int64_t size = 0;
        for (const TPieceSegment& segment : Segments)
            size += segment.Size();
        return size;
    }
    bool EndsWithLineEnd() const
    {
        if (Segments.empty())
            return false;
        const TPieceSegment& last = Segments.back();
        if (!last.IsText())
            return FileEndsWithLineEnd;
        return !last.Text.empty() && (last.Text.back() == '\n' || last.Text.back() == '\r');
    }
};
