#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct MosaikorPdfMerge;
struct TPdfMergeEntries;

// How every reason of a merge that cannot be done begins.
inline constexpr const char* PdfMergeFailure = "PDF-Teile lassen sich nicht zusammenfügen: ";

/**
 * The PDF files that several Ghostscript processes made of one document's pages, shared round
 * robin, merged into one PDF in the document's order (libqpdf): page k of the document is page
 * k / PartCount of part k % PartCount. The document information (title, creator) and the
 * metadata are those of the first part, which all parts share. The fonts stay those of each
 * page's part: pdfwrite makes a subset of a font for the glyphs of its part, and subsets of
 * different parts cannot stand for each other.
 *
 * A part is taken as soon as it is made, in any order (TakePart reads it and copies its pages
 * into the merge), so that the merge's work is done while other processes still run; Write
 * then puts the merged file's bytes in order to Put (a false result ends it). The parts' files
 * must stay until the object goes: the pages' contents are read from them by Write. One thread
 * at a time uses the object.
 *
 * TakePart and Write give false on a failure, with Reason "PDF-Teile lassen sich nicht
 * zusammenfügen: ..." for a part that cannot be read, is missing or holds another number of
 * pages than its share, and Reason empty when Put refused the bytes (its caller knows why).
 * They throw nothing but what Put throws.
 *
 * libqpdf is not linked into the programs: the merge is done by the module at Module
 * (mosaikor-pdfmerge.so; TJobTools says where it is), loaded by the first merge that names it,
 * once for each path, and kept loaded. A module that cannot be loaded fails every step with
 * the loader's words in Reason.
 *
 *     TPdfMerge merge(tools.PdfMergeModule);
 *     std::string reason;
 *     if (!merge.TakePart(1, "b.pdf", reason) || !merge.TakePart(0, "a.pdf", reason)
 *         || !merge.Write(2, 3, put, reason)) ...
 */
class TPdfMerge
{
public:
    explicit TPdfMerge(const std::string& Module);
    ~TPdfMerge();
    TPdfMerge(const TPdfMerge&) = delete;
    TPdfMerge& operator=(const TPdfMerge&) = delete;

    bool TakePart(std::size_t Index, const std::string& Path, std::string& Reason);
    bool Write(std::size_t PartCount, int Pages,
        const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason);

private:
    const TPdfMergeEntries* FEntries = nullptr; // the loaded module's, which stays loaded
    MosaikorPdfMerge* FMerge = nullptr;
    std::string FFailure; // why there is no merge: the module or the memory is missing
};
