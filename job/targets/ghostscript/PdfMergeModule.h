#pragma once

#include <stddef.h>

/**
 * The entries of mosaikor-pdfmerge.so, the module that merges PDF parts with libqpdf. The
 * module is loaded when a PDF is first merged (TPdfMerge), so that libqpdf and
 * the libraries behind it (gnutls among them) cost nothing to the many runs that never merge.
 * Its interface is plain C: the module and the program need not share a C++ library's types.
 *
 * A merge is a TPdfMerge (job/targets/ghostscript/PdfMerge.h) on the program's side:
 * - MosaikorPdfMergeBegin makes an empty merge; NULL when there is no memory for it.
 * - MosaikorPdfMergeTakePart reads the part with the number Index (from 0) from the file Path
 *   and copies its pages into the merge, in any order of the parts; the pages' contents stay in
 *   the part's file, which must stay until the merge ends.
 * - MosaikorPdfMergeWrite puts the merged file of parts 0 to PartCount - 1, of Pages pages in
 *   all, in order to Put with PutContext; a Put that gives 0 ends it.
 * - MosaikorPdfMergeEnd frees the merge and closes the parts' files.
 * TakePart and Write give 1 when they are done and 0 on a failure, with the German reason in
 * Reason (ReasonSize bytes at most, ending with a NUL, cut at a whole character), Reason empty
 * when Put refused the bytes. They throw nothing. One merge is used by one thread at a time.
 */
extern "C" {

typedef struct MosaikorPdfMerge MosaikorPdfMerge;

typedef int (*TMosaikorPdfPut)(void* PutContext, const char* Data, size_t Size);

typedef MosaikorPdfMerge* (*TMosaikorPdfMergeBegin)(void);
typedef int (*TMosaikorPdfMergeTakePart)(
    MosaikorPdfMerge* Merge, size_t Index, const char* Path, char* Reason, size_t ReasonSize);
typedef int (*TMosaikorPdfMergeWrite)(MosaikorPdfMerge* Merge, size_t PartCount, int Pages,
    TMosaikorPdfPut Put, void* PutContext, char* Reason, size_t ReasonSize);
typedef void (*TMosaikorPdfMergeEnd)(MosaikorPdfMerge* Merge);

// Seen by dlsym although the module hides everything else.
#define MOSAIKOR_PDF_MERGE_VISIBLE __attribute__((visibility("default")))
MOSAIKOR_PDF_MERGE_VISIBLE MosaikorPdfMerge* MosaikorPdfMergeBegin(void);
MOSAIKOR_PDF_MERGE_VISIBLE int MosaikorPdfMergeTakePart(
    MosaikorPdfMerge* Merge, size_t Index, const char* Path, char* Reason, size_t ReasonSize);
MOSAIKOR_PDF_MERGE_VISIBLE int MosaikorPdfMergeWrite(MosaikorPdfMerge* Merge, size_t PartCount,
    int Pages, TMosaikorPdfPut Put, void* PutContext, char* Reason, size_t ReasonSize);
MOSAIKOR_PDF_MERGE_VISIBLE void MosaikorPdfMergeEnd(MosaikorPdfMerge* Merge);
}

// The entries' names, for dlsym.
#define MOSAIKOR_PDF_MERGE_BEGIN "MosaikorPdfMergeBegin"
#define MOSAIKOR_PDF_MERGE_TAKE_PART "MosaikorPdfMergeTakePart"
#define MOSAIKOR_PDF_MERGE_WRITE "MosaikorPdfMergeWrite"
#define MOSAIKOR_PDF_MERGE_END "MosaikorPdfMergeEnd"
