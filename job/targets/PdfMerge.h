#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/**
 * The PDF files that several Ghostscript processes made of one document's pages, shared round
 * robin, merged into one PDF in the document's order (libqpdf): page k of the document is page
 * k / Parts.size() of Parts[k % Parts.size()]. The document information (title, creator) and
 * the metadata are those of the first part, which all parts share. Put receives the merged
 * file's bytes in order; a false result ends the merge.
 *
 * False on a failure, with Reason "PDF-Teile lassen sich nicht zusammenfügen: ..." for a part
 * that cannot be read or holds another number of pages than its share, and Reason empty when
 * Put refused the bytes (its caller knows why). Throws nothing but what Put throws. The fonts
 * stay those of each page's part: pdfwrite makes a subset of a font for the glyphs of its part,
 * and subsets of different parts cannot stand for each other.
 *
 * libqpdf is not linked into the programs: the merge is done by the module mosaikor-pdfmerge.so,
 * loaded on the first merge (job/targets/PdfMergeLibrary.h says where it is looked for). A module
 * that cannot be loaded fails every merge with the loader's words in Reason.
 *
 *     std::string reason;
 *     if (!MergePdfParts({ "a.pdf", "b.pdf" }, 3, put, reason)) ...
 */
bool MergePdfParts(const std::vector<std::string>& Parts, int Pages,
    const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason);
