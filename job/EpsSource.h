#pragma once

#include <cstdint>

class TReadFileStream;

// Where the PostScript of an EPS file lies. Most files are PostScript from their first byte to
// their last; a DOS-binary EPS file (first bytes C5 D0 D3 C6) holds it as one section beside
// its previews, and only that section is scanned and copied.
struct TEpsSection
{
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
    bool DosBinary = false;
};

// The PostScript section of the open file: the whole file, or the section that a DOS-binary
// header names (offset and length as 32-bit little-endian numbers after the four bytes). A
// section reaching past the end of the file is cut at the end; one beginning there is empty.
// Moves the file position. Throws EInOutError when a read fails.
TEpsSection FindPostScriptSection(TReadFileStream& File);
