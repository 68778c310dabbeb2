#include "job/pieces/PieceSource.h"

#include "job/pieces/ContentKind.h"
#include "job/pieces/SourceFile.h"
#include "job/pieces/eps/EpsHeader.h"
#include "job/pieces/images/ImageSource.h"

#include <exception>
#include <utility>

namespace {

// How a kind of file becomes a piece. The one place where a kind is given its route: a new
// kind of input is a case here.
enum class TRoute {
    Eps, // its own PostScript, by its bounding box
    Image, // a header read, the data in the document as it stands or decoded
    Drawing, // the renderer's piece
    None, // a kind the sheet does not take
};

TRoute RouteOf(TContentKind Kind)
{
    switch (Kind) {
    case TContentKind::PostScript:
    case TContentKind::DosBinaryEps:
        return TRoute::Eps;
    case TContentKind::Jpeg:
    case TContentKind::Png:
    case TContentKind::Tiff:
        return TRoute::Image;
    case TContentKind::Pdf:
    case TContentKind::Svg:
        return TRoute::Drawing;
    case TContentKind::Unknown:
        break;
    }
    return TRoute::None;
}

// The kind of an open file, from its first bytes; an empty file is of none. Throws EReadError
// when the read fails.
TContentKind KindOf(TSourceFile& File)
{
    if (File.Size() == 0)
        return TContentKind::Unknown;
    std::int64_t start = 0;
    return DetectContentKind(File.BlockAt(0, start));
}

// Whether the image was decoded by the program (or its data found broken): only such a one
// is worth handing over, the others the writer describes from their header at no cost.
bool IsDecoded(const TImageDescription& Image)
{
    if (!Image.Broken.empty())
        return true;
    for (const TImageStream& stream : Image.Streams) {
        for (const TPieceSegment& segment : stream.Segments) {
            if (segment.IsText())
                return true;
        }
    }
    return false;
}

TTakenPiece Cancelled()
{
    TTakenPiece piece;
    piece.State = TTaken::Cancelled;
    return piece;
}

TTakenPiece Unreadable(std::string Reason = {})
{
    TTakenPiece piece;
    piece.State = TTaken::Unreadable;
    piece.Reason = std::move(Reason);
    return piece;
}

} // namespace

void WorkOnPieceAhead(TAheadTask& Task, int MaxLongSide)
{
    TContentKind kind = Task.Kind();
    TSourceFile file;
    if (RouteOf(kind) != TRoute::Drawing) {
        try {
            if (!file.Open(Task.Path()))
                return;
            kind = KindOf(file);
        } catch (const std::exception&) {
            return;
        }
    }
    Task.Result.Kind = kind;
    switch (RouteOf(kind)) {
    case TRoute::Drawing: {
        Task.MakesKey(PieceKey(Task.Path(), kind, Task.Settings()));
        Task.Result.Rendered = true;
        Task.Result.Piece = RenderPiece(
            Task.Path(), kind, Task.Settings(), Task.Cache(), Task.Checker(),
            [&Task]() { return Task.Stop(); }, Task.KeptKeys());
        return;
    }
    case TRoute::Image: {
        // Only where a decoded image counts against the bound of images held.
        if (Task.Lane() != TAheadLane::Image)
            return;
        try {
            TPreparedImage prepared;
            prepared.Status = file.Status();
            if (DescribeImage(kind, file, prepared.Image, MaxLongSide) && IsDecoded(prepared.Image))
                Task.Result.Image = std::move(prepared);
        } catch (const std::exception&) {
            // A read failure or too little memory: the writer tries again and reports it.
        }
        return;
    }
    case TRoute::Eps:
    case TRoute::None:
        return;
    }
}

TPieceSource::TPieceSource(TPieceSourceSettings Settings)
    : FSettings(std::move(Settings))
    , FAhead(
          FSettings.Render,
          [maxLongSide = FSettings.MaxLongSide](
              TAheadTask& Task) { WorkOnPieceAhead(Task, maxLongSide); },
          FSettings.Workers)
{
}

void TPieceSource::Plan(const std::vector<std::string>& FullPaths)
{
    // Ahead only by the name: the kind is still told by the first bytes when the writer gets
    // there (and a file by another name is worked on then), but a sheet of EPS files opens
    // nothing twice and starts no thread.
    std::vector<TWorkAhead::TPlanned> planned;
    for (const std::string& path : FullPaths) {
        const TRoute route = RouteOf(ContentKindByEnding(path));
        if (route == TRoute::Image)
            planned.push_back({ path, TAheadLane::Image });
        else if (route == TRoute::Drawing)
            planned.push_back({ path, TAheadLane::Drawing });
    }
    FAhead.Plan(planned);
}

TTakenPiece TPieceSource::Take(
    TSourceFile& File, const std::string& Name, const TPieceWaiting& Waiting)
{
    const TContentKind kind = KindOf(File);
    switch (RouteOf(kind)) {
    case TRoute::Eps:
        return TakeEps(File);
    case TRoute::Drawing:
        return TakeDrawing(File, Name, kind, Waiting);
    case TRoute::Image:
        return TakeImage(File, kind, Waiting);
    case TRoute::None:
        break;
    }
    // A kind the sheet does not take is a file it cannot read.
    return Unreadable();
}

TTakenPiece TPieceSource::TakeEps(TSourceFile& File)
{
    TTakenPiece piece;
    if (!ReadBoundingBox(File, FSettings.PaperSize, piece.Origin, piece.Extent))
        return Unreadable();
    piece.State = TTaken::Piece;
    piece.Eps = &File;
    return piece;
}

TTakenPiece TPieceSource::TakeDrawing(
    TSourceFile& File, const std::string& Name, TContentKind Kind, const TPieceWaiting& Waiting)
{
    const std::string& path = File.FileName();
    // The file is named while it is rendered, not only once it is placed; it is no placed file
    // yet, since the renderer may still find it unreadable.
    if (!FAhead.Ready(path) && Waiting.Rendering)
        Waiting.Rendering(path);
    const TWorkedAhead worked = *FAhead.Take(path, TAheadLane::Drawing, Kind, Waiting.WhileWaiting);
    if (worked.Cancelled)
        return Cancelled();
    const TPieceOutcome& outcome = worked.Piece;
    switch (outcome.State) {
    case TPieceState::Cancelled:
        return Cancelled();
    case TPieceState::Failed:
        return Unreadable(outcome.Reason);
    case TPieceState::TimedOut:
    case TPieceState::Crashed: {
        // A renderer that hangs or crashes on a file costs that file's cell: it is marked, the
        // message says why, and the sheet goes on.
        TTakenPiece marked;
        marked.State = TTaken::MarkedCell;
        marked.Reason = outcome.Reason;
        return marked;
    }
    case TPieceState::Ready:
        break;
    }
    TTakenPiece piece;
    piece.Rendered = std::make_unique<TSourceFile>();
    if (!piece.Rendered->Open(outcome.Path)
        || !ReadBoundingBox(*piece.Rendered, FSettings.PaperSize, piece.Origin, piece.Extent))
        return Unreadable();
    piece.State = TTaken::Piece;
    piece.Eps = piece.Rendered.get();
    // The document names the file the piece was made from.
    piece.DocumentName = Name;
    return piece;
}

TTakenPiece TPieceSource::TakeImage(
    TSourceFile& File, TContentKind Kind, const TPieceWaiting& Waiting)
{
    std::optional<TWorkedAhead> worked =
        FAhead.Take(File.FileName(), TAheadLane::Image, Kind, Waiting.WhileWaiting);
    if (worked && worked->Cancelled)
        return Cancelled();
    TTakenPiece piece;
    TImageDescription& image = piece.Image.emplace();
    // The image decoded ahead, when it came from the file opened here.
    if (worked && worked->Image && worked->Image->Status.SameFile(File.Status())
        && worked->Image->Status.Size == File.Size()) {
        image = std::move(worked->Image->Image);
    } else if (!DescribeImage(Kind, File, image, FSettings.MaxLongSide)) {
        return Unreadable();
    }
    // Data that could not be decoded here (a 12-bit JPEG, a broken stream) still gets its cell,
    // marked, and the user is told why: a marked cell alone would not say what went wrong.
    piece.Reason = image.Broken;
    // The image's box is its drawn size in points (its resolution where it has one); the cell
    // scales it anyway, so only its aspect ratio matters.
    const TImageExtent extent = DrawnExtent(image);
    piece.Origin = { 0.0, 0.0 };
    piece.Extent = { extent.Width / CmToPt, extent.Height / CmToPt };
    piece.State = TTaken::Piece;
    return piece;
}
