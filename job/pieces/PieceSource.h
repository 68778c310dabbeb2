#pragma once

#include "job/pieces/WorkAhead.h"
#include "job/pieces/drawings/PieceRenderer.h"
#include "job/pieces/images/ImagePiece.h"
#include "job/settings/JobSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSourceFile;

// What the piece source needs of the sheet: the paper (for EPS bounding boxes), the most
// pixels an image keeps on its longer side (0: as it is), how drawings are rendered.
struct TPieceSourceSettings
{
    TFPoint PaperSize;
    int MaxLongSide = 0;
    TRenderSettings Render;
    unsigned Workers = 0; // of the work-ahead pool; 0: as many as the machine has cores
};

// What a file gives its cell.
enum class TTaken {
    Piece, // drawn from Origin and Extent (cm): the PostScript of Eps, or Image
    MarkedCell, // the cell is marked as failed; Reason says why
    Unreadable, // no cell; Reason says why, or is empty
    Cancelled, // the user stopped the job while the piece was waited for
};

struct TTakenPiece
{
    TTaken State = TTaken::Unreadable;
    // Of a piece: why the image's data could not be read (the PostScript marks its cell),
    // empty when nothing went wrong.
    std::string Reason;
    TFPoint Origin;
    TFPoint Extent;
    // The EPS file whose PostScript the cell embeds: the file taken, or the rendered piece
    // (which Rendered holds open), then named DocumentName in the document.
    TSourceFile* Eps = nullptr;
    std::string DocumentName;
    std::unique_ptr<TSourceFile> Rendered;
    // An image, drawn from the file taken.
    std::optional<TImageDescription> Image;
};

// How the sheet is told while a piece is waited for: Rendering names a file the renderer is
// still working on; WhileWaiting runs between slices of the wait and returns false when the
// job is to stop.
struct TPieceWaiting
{
    std::function<void(const std::string& Path)> Rendering;
    std::function<bool()> WhileWaiting;
};

// A worker's part of the work ahead, as the piece source gives it to its pool: the file's kind
// from its first bytes, and of an image that must be decoded (in the image lane) the decoded
// image, of a drawing its piece. A file that cannot be read gives nothing: the writer tries
// again and reports it. Throws nothing.
void WorkOnPieceAhead(TAheadTask& Task, int MaxLongSide);

/**
 * Turns an open file into what its cell draws. The file's first bytes tell its kind and the
 * kind its route: EPS and PostScript by their bounding box, images by their header (decoded
 * when they must be), PDF files and SVG drawings by the renderer. Images and drawings are worked
 * on ahead of the writer by one pool for the whole job, planned by their names' endings; a
 * sheet of EPS files alone starts no thread and opens nothing twice. Throws what reading the
 * file throws (EReadError).
 *
 *     TPieceSource source(settings);
 *     source.Plan(paths); // the names of a copy, in the order they are taken
 *     TTakenPiece piece = source.Take(file, name, waiting);
 */
class TPieceSource
{
public:
    explicit TPieceSource(TPieceSourceSettings Settings);

    // The paths of the names the writer will take next, in their order: those whose ending
    // promises an image or a drawing are worked on ahead.
    void Plan(const std::vector<std::string>& FullPaths);
    // The piece of File, an open file of the sheet; Name is the name the cell shows.
    TTakenPiece Take(TSourceFile& File, const std::string& Name, const TPieceWaiting& Waiting);

private:
    TTakenPiece TakeEps(TSourceFile& File);
    TTakenPiece TakeDrawing(TSourceFile& File, const std::string& Name, TContentKind Kind,
        const TPieceWaiting& Waiting);
    TTakenPiece TakeImage(TSourceFile& File, TContentKind Kind, const TPieceWaiting& Waiting);

    TPieceSourceSettings FSettings;
    TWorkAhead FAhead;
};
