#pragma once

#include <stddef.h>

/**
 * The one entry of mosaikor-pdfmerge.so, the module that merges PDF parts with libqpdf. The
 * module is loaded when a PDF is first merged (job/targets/PdfMergeLibrary), so that libqpdf and
 * the libraries behind it (gnutls among them) cost nothing to the many runs that never merge.
 * Its interface is plain C: the module and the program need not share a C++ library's types.
 *
 * MosaikorMergePdfParts merges PartCount files (Parts, their paths) of Pages pages in all as
 * MergePdfParts (job/targets/PdfMerge.h) does, handing the merged bytes in order to Put with
 * PutContext; a Put that gives 0 ends the merge. It gives 1 when the merged file is complete,
 * 0 on a failure, with the German reason in Reason (ReasonSize bytes at most, ending with a
 * NUL, cut at a whole character) or Reason empty when Put refused the bytes. It throws nothing.
 */
extern "C" {

typedef int (*TMosaikorPdfPut)(void* PutContext, const char* Data, size_t Size);

typedef int (*TMosaikorMergePdfParts)(const char* const* Parts, size_t PartCount, int Pages,
    TMosaikorPdfPut Put, void* PutContext, char* Reason, size_t ReasonSize);

// Seen by dlsym although the module hides everything else.
__attribute__((visibility("default"))) int MosaikorMergePdfParts(const char* const* Parts,
    size_t PartCount, int Pages, TMosaikorPdfPut Put, void* PutContext, char* Reason,
    size_t ReasonSize);
}

// The entry's name, for dlsym, and the module's file name.
#define MOSAIKOR_PDF_MERGE_ENTRY "MosaikorMergePdfParts"
#define MOSAIKOR_PDF_MERGE_MODULE "mosaikor-pdfmerge.so"
