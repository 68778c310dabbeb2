#include "job/sheet/RunJob.h"

#include "job/pieces/CellPiece.h"
#include "job/pieces/ContentKind.h"
#include "job/pieces/SourceFile.h"
#include "job/pieces/drawings/PieceRenderer.h"
#include "job/pieces/drawings/RenderPool.h"
#include "job/pieces/eps/EpsHeader.h"
#include "job/pieces/images/DecodeAhead.h"
#include "job/pieces/images/ImageSource.h"
#include "job/settings/SettingsCheck.h"
#include "job/sheet/Caption.h"
#include "job/sheet/CellWriter.h"
#include "job/sheet/FileList.h"
#include "job/sheet/JobFeedback.h"
#include "job/sheet/SheetLayout.h"
#include "job/targets/ByteSink.h"
#include "job/targets/ghostscript/GhostscriptSink.h"
#include "lib/Errors.h"
#include "lib/PSNumbers.h"
#include "lib/PathTexts.h"
#include "platform/ChildLimits.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr const char* JobTitle = "Mosaikor";

std::string Cm(double Value) { return FormatFixed(Value, 4, 1, '.'); }

// A length in cm as whole points, halves to the even neighbour.
std::string WholePoints(double Cm)
{
    const double points = std::nearbyint(std::clamp(Cm * CmToPt, -1e15, 1e15));
    return FormatInteger(static_cast<long long>(points));
}

// Where a file's drawing lies, in cm: the lower-left corner and the width and height.
struct TCellBox
{
    TFPoint Origin;
    TFPoint Extent;
};

// Whether Name ends like a PDF file or an SVG drawing, in any letter case.
// Whether a name is one to work on ahead of the writer: PDF files and SVG drawings are
// rendered, images decoded early. Ahead only by the name: the kind is still told by the first
// bytes when the writer gets there (and a file by another name is worked on then), but a sheet
// of EPS files opens nothing twice and starts no thread.
bool LooksLikeDrawing(std::string_view Name)
{
    const TContentKind kind = ContentKindByEnding(Name);
    return kind == TContentKind::Pdf || kind == TContentKind::Svg;
}

bool LooksLikeImage(std::string_view Name)
{
    const TContentKind kind = ContentKindByEnding(Name);
    return kind == TContentKind::Jpeg || kind == TContentKind::Png || kind == TContentKind::Tiff;
}

class TJob
{
public:
    TJob(const JobSettings& Settings, TJobFeedback& Feedback, TTargetOptions Target)
        : FSettings(Settings)
        , FFeedback(Feedback)
        , FTarget(std::move(Target))
        , FTargetName(TargetDisplayName(Settings, FTarget))
        , FLayout(SheetLayout(Settings))
    {
        FTarget.CancelRequested = [this]() { return FFeedback.CancelRequested(); };
    }
    // The target's cancel check holds this job: a copy or a moved job would ask the one it
    // came from.
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    TJobResult Run();

private:
    void WriteLine(std::string_view Text) { FLines->WriteAnsiStringLine(Text); }
    bool OpenOutput();
    void WriteHeader();
    void WritePageProlog();
    void WriteTrailer();
    void PlaceCopy();
    void PlaceName(const std::string& ItemDir, const std::string& Name,
        std::optional<TPreparedImage> Prepared);
    static TContentKind ContentKindOf(TSourceFile& File);
    void PlaceEps(TSourceFile& Eps, const std::string& Name);
    // A PDF page or an SVG drawing: its piece from the renderer (or the cache), placed as an
    // EPS file with the caption and messages naming the file it was made from.
    void PlaceRendered(const std::string& FullPath, const std::string& Name, TContentKind Kind);
    TRenderPool& Pool();
    void PlaceImage(TSourceFile& File, const std::string& Name, TContentKind Kind,
        std::optional<TPreparedImage> Prepared);
    int MaxLongSide() const;
    // Places a file whose box (in cm) is known: the checks of its scale, the caption, then
    // WriteCell(OX, OY, S, Cell) for the cell's own PostScript, and the move to the next cell.
    template <typename TWriteCell>
    void PlaceCell(const std::string& FullPath, const std::string& Name, const TCellBox& Box,
        TWriteCell&& WriteCell);
    // A file the job could not read: "Fehler beim Lesen von" Path, with Reason on a second line
    // when there is one; the file counts as passed over.
    void ReportUnreadable(const std::string& Path, const std::string& Reason = {});
    void ReportNothingFound(const std::string& Item);
    void LookUpOwnPages();
    bool IsOwnPage(const TFileStatus& Status) const;
    void MoveOn();
    void CheckCancel() const;
    void CloseAfterFailure();

    JobSettings FSettings;
    TJobFeedback& FFeedback;
    TTargetOptions FTarget;
    std::string FTargetName;
    TSheetLayout FLayout;
    std::unique_ptr<TByteSink> FOut;
    std::optional<TSinkLines> FLines;
    // The job's own output, which a pattern may find among its names: its path (only a file
    // target has one) and the file it leads to.
    std::string FOwnPath;
    std::optional<TFileStatus> FOwnFile;
    // A PNG target writes no file of its own path but its pages beside it (PngPageName), which
    // a pattern finds as well: the path the pages are named after (empty for other targets),
    // and the pages that were there when the names of the current copy were searched.
    std::string FOwnPages;
    std::vector<TFileStatus> FOwnPageFiles;
    int FPage = 1; // the number of the page being written, across copies
    TCellCursor FCell { FLayout }; // the next cell
    TJobResult FResult;
    std::vector<std::string> FItemsWithoutFiles;
    // Made when the first copy begins, so that a job of EPS files alone starts no thread.
    std::unique_ptr<TRenderPool> FPool;
};

TJobResult TJob::Run()
{
    FFeedback.SetBusy(true);
    struct TNotBusy
    {
        TJobFeedback& Feedback;
        ~TNotBusy() { Feedback.SetBusy(false); }
    } notBusy { FFeedback };

    // A setting outside its range would give the document numbers PostScript cannot hold or
    // draw (a font of size 0, a paper side of 1e308): the job is refused before anything is
    // opened, naming the setting.
    if (const std::optional<std::string> problem = SettingsProblem(FSettings)) {
        FFeedback.ShowError(JobTitle, *problem);
        FResult.Failed = true;
        return FResult;
    }

    // Settings that leave no room for a cell would give every thumbnail a scale of zero or
    // less; the job is refused before anything is opened.
    if (!(FLayout.C > 0.0) || !std::isfinite(FLayout.C)) {
        FFeedback.ShowError(JobTitle,
            "Kein Platz für die Bilder: Seitenränder, Abstand und Anzahl lassen keine Zelle "
            "übrig");
        FResult.Failed = true;
        return FResult;
    }

    if (!FSettings.Files.empty()) {
        try {
            CheckCancel();
            if (!OpenOutput()) {
                FResult.Failed = true;
                return FResult;
            }
            WriteHeader();
            for (int copy = 1; copy <= FSettings.Copies; ++copy)
                PlaceCopy();
            WriteTrailer();
            FOut->ExpectPages(FPage - 1);
            FOut->Finish();
        } catch (const EJobCancelled&) {
            // A document cut short must not reach a printer, and a file of it is no document.
            if (FOut)
                FOut->Abort();
            FResult.Cancelled = true;
            FFeedback.ShowResult("Abgebrochen");
            return FResult;
        } catch (const EWriteError& failure) {
            // The message names the target; a print queue or Ghostscript adds why.
            FFeedback.ShowWriteError(failure.what());
            CloseAfterFailure();
            FResult.Failed = true;
            return FResult;
        } catch (const std::exception& failure) {
            // A read failure while a file is scanned or copied, or anything else: its own text.
            FFeedback.ShowError("", failure.what());
            CloseAfterFailure();
            FResult.Failed = true;
            return FResult;
        }
    }

    FFeedback.ShowResult(std::to_string(FResult.Placed) + " Dateien verarbeitet");
    return FResult;
}

bool TJob::OpenOutput()
{
    try {
        FOut = OpenTarget(FSettings, FTarget);
    } catch (const EFOpenError& failure) {
        // The message names the target, with the reason on a second line.
        FFeedback.ShowError(JobTitle, failure.what());
        return false;
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception&) {
        // A failure without a reason of its own (memory) still says which target failed.
        FFeedback.ShowError(JobTitle, EFOpenError(FTargetName, {}).what());
        return false;
    }
    FLines.emplace(*FOut);
    // Standard output redirected into a file of the directory must not be read as an input
    // either; the file it leads to is known by its status.
    if (FTarget.StandardOutput) {
        FOwnFile = StandardOutputStatus();
    } else if (FSettings.Printer == 0) {
        FOwnPath = OutputPath(FSettings.Directory, FSettings.PrintFile);
        FOwnFile = FileStatus(FOwnPath);
        if (TargetFormat(FSettings, FTarget) == TOutputFormat::Png)
            FOwnPages = FOwnPath;
    }
    return true;
}

void TJob::CheckCancel() const
{
    if (FFeedback.CancelRequested())
        throw EJobCancelled();
}

void TJob::WriteHeader()
{
    WriteLine("%!PS-Adobe");
    WriteLine("%%Creator: Mosaikor by Quellmann");
    // The paper in the default coordinates, which the landscape rotation does not change.
    WriteLine("%%BoundingBox: 0 0 " + WholePoints(FSettings.PapSize.X) + " "
        + WholePoints(FSettings.PapSize.Y));
    WriteLine("%%Pages: (atend)");
    WriteLine("/psdict 120 dict def psdict begin");
    if (FSettings.Duplex == 0)
        WriteLine("[{<</Duplex false>> setpagedevice} stopped cleartomark");
    else
        WriteLine("[{<</Duplex true /Tumble false>> setpagedevice} stopped cleartomark");
}

void TJob::WritePageProlog()
{
    FOut->BeginPage();
    WriteLine("%%Page: " + FormatInteger(FPage) + " " + FormatInteger(FPage));
    WriteLine("/newpage {showpage} bind def");
    WriteLine("/cm {28.35 mul} def");
    if (FSettings.Landscape)
        WriteLine(Cm(FSettings.PapSize.X) + " cm 0 translate 90 rotate");
}

void TJob::WriteTrailer()
{
    FOut->BeginTrailer();
    WriteLine("end");
    WriteLine("%%Trailer");
    WriteLine("%%Pages: " + FormatInteger(FPage - 1));
    WriteLine("%%EOF");
}

void TJob::PlaceCopy()
{
    WritePageProlog();
    FCell.StartPage();

    // Every copy searches the directory again, as the window program always did. The whole
    // copy is searched before its first cell, so that the renderers can work ahead of the
    // writer on the PDF files and SVG drawings among the names.
    struct TItem
    {
        std::string Item;
        std::string Dir;
        FileListTyp Names;
    };
    std::vector<TItem> items;
    std::vector<std::string> paths;
    std::string rest = FSettings.Files;
    while (!rest.empty()) {
        TItem item;
        item.Item = CutFirstItem(rest, ';');
        // A name is read where it was found: an item with a folder of its own ("sub/*.eps")
        // finds its names in that folder, and looking for them in Directory instead would
        // report every one of them as unreadable.
        item.Dir = ItemDirectory(FSettings.Directory, item.Item);
        item.Names = ExpandPattern(FSettings.Directory, item.Item);
        for (const std::string& name : item.Names) {
            if (LooksLikeDrawing(name))
                paths.push_back(JoinPath(item.Dir, name, ""));
        }
        items.push_back(std::move(item));
    }
    LookUpOwnPages();
    if (!paths.empty())
        Pool().Plan(paths);
    // Every copy takes as many pages as the first, whose names are known now.
    if (FPage == 1) {
        std::size_t names = 0;
        for (const TItem& item : items)
            names += item.Names.size();
        const std::size_t cells =
            static_cast<std::size_t>(FLayout.Across) * static_cast<std::size_t>(FLayout.Down);
        const std::size_t pages = std::max<std::size_t>(1, (names + cells - 1) / cells);
        FOut->PlanPages(static_cast<int>(std::min<std::size_t>(
            pages * static_cast<std::size_t>(FSettings.Copies), std::numeric_limits<int>::max())));
    }
    for (const TItem& item : items) {
        if (item.Names.empty())
            ReportNothingFound(item.Item);
        // Images that must be decoded are decoded on worker threads ahead of the writer, which
        // still places every name in its order.
        std::vector<std::string> itemPaths;
        itemPaths.reserve(item.Names.size());
        for (const std::string& name : item.Names)
            itemPaths.push_back(
                LooksLikeImage(name) ? JoinPath(item.Dir, name, "") : std::string());
        TDecodeAhead ahead(
            std::move(itemPaths), MaxLongSide(), std::thread::hardware_concurrency());
        for (std::size_t i = 0; i < item.Names.size(); ++i)
            PlaceName(item.Dir, item.Names[i], ahead.Take(i));
    }

    WriteLine("newpage");
    ++FPage;
}

void TJob::PlaceName(
    const std::string& ItemDir, const std::string& Name, std::optional<TPreparedImage> Prepared)
{
    CheckCancel();
    const std::string fullPath = JoinPath(ItemDir, Name, "");
    // The plain case without opening anything; the status below catches another spelling of
    // the same path and a link to the output.
    if (!FOwnPath.empty() && fullPath == FOwnPath)
        return;
    // Every page name of a PNG target, including those of an earlier, longer job that this one
    // removes at its end: page 1 is made (and still empty) before the names are searched, and a
    // page of an earlier run is no picture to put on this sheet.
    if (!FOwnPages.empty() && PngPageNumber(FOwnPages, fullPath))
        return;

    // One open for all: the header scan, the end of the data and the copy.
    TSourceFile eps;
    if (!eps.Open(fullPath)) {
        // A file that is not there (any more) is the plain read failure; one that is there but
        // cannot be opened says why. Either way the job goes on without it.
        const bool missing = eps.ErrorCode() == ENOENT || eps.ErrorCode() == ENOTDIR;
        ReportUnreadable(fullPath, missing ? std::string() : eps.ErrorString());
        return;
    }
    if ((FOwnFile && eps.Status().SameFile(*FOwnFile)) || IsOwnPage(eps.Status()))
        return;

    const TContentKind kind = ContentKindOf(eps);
    switch (kind) {
    case TContentKind::PostScript:
    case TContentKind::DosBinaryEps:
        PlaceEps(eps, Name);
        return;
    case TContentKind::Pdf:
    case TContentKind::Svg:
        PlaceRendered(fullPath, Name, kind);
        return;
    case TContentKind::Jpeg:
    case TContentKind::Png:
    case TContentKind::Tiff:
        PlaceImage(eps, Name, kind, std::move(Prepared));
        return;
    default:
        // A kind the sheet does not take is a file it cannot read.
        ReportUnreadable(fullPath);
        return;
    }
}

TContentKind TJob::ContentKindOf(TSourceFile& File)
{
    if (File.Size() == 0)
        return TContentKind::Unknown;
    std::int64_t start = 0;
    return DetectContentKind(File.BlockAt(0, start));
}

void TJob::PlaceEps(TSourceFile& Eps, const std::string& Name)
{
    TCellBox box;
    if (!ReadBoundingBox(Eps, FSettings.PapSize, box.Origin, box.Extent)) {
        ReportUnreadable(Eps.FileName());
        return;
    }
    PlaceCell(
        Eps.FileName(), Name, box, [&](double OX, double OY, double S, const TThumbnailCell& Cell) {
            WriteThumbnail(*FOut, Eps, OX, OY, S, Cell);
        });
}

TRenderPool& TJob::Pool()
{
    if (!FPool) {
        TRenderSettings settings;
        settings.Renderer = FTarget.Tools.Renderer;
        settings.TimeLimitSeconds = FTarget.Tools.RenderTimeLimitSeconds;
        settings.Ghostscript = FTarget.Tools.Ghostscript;
        settings.AddressSpace = RenderAddressSpaceLimit();
        settings.CellSide = FLayout.C * CmToPt;
        FPool = std::make_unique<TRenderPool>(std::move(settings));
    }
    return *FPool;
}

void TJob::PlaceRendered(const std::string& FullPath, const std::string& Name, TContentKind Kind)
{
    // The file is named while it is rendered, not only once it is placed; it is no placed
    // file yet, since the renderer may still find it unreadable.
    if (!Pool().Ready(FullPath)) {
        FFeedback.ShowRendering(FullPath);
        FFeedback.ProcessEvents();
    }
    const TPieceOutcome piece = Pool().Take(FullPath, Kind, [this]() {
        FFeedback.ProcessEvents();
        CheckCancel();
    });
    switch (piece.State) {
    case TPieceState::Cancelled:
        throw EJobCancelled();
    case TPieceState::Failed:
        ReportUnreadable(FullPath, piece.Reason);
        return;
    case TPieceState::TimedOut:
    case TPieceState::Crashed: {
        // A renderer that hangs or crashes on a file costs that file's cell: it is marked, the
        // message says why, and the sheet goes on.
        ReportUnreadable(FullPath, piece.Reason);
        const TCellBox square { { 0.0, 0.0 }, { FLayout.C, FLayout.C } };
        PlaceCell(FullPath, Name, square, [&](double, double, double, const TThumbnailCell& Cell) {
            WriteFailedCell(*FOut, Cell);
        });
        return;
    }
    case TPieceState::Ready:
        break;
    }
    TSourceFile eps;
    TCellBox box;
    if (!eps.Open(piece.Path) || !ReadBoundingBox(eps, FSettings.PapSize, box.Origin, box.Extent)) {
        ReportUnreadable(FullPath);
        return;
    }
    PlaceCell(FullPath, Name, box, [&](double OX, double OY, double S, const TThumbnailCell& Cell) {
        WriteThumbnail(*FOut, eps, OX, OY, S, Cell, Name);
    });
}

int TJob::MaxLongSide() const
{
    // Nothing is resampled unless asked: then an image gets at most MaxDpi dots per inch on
    // its longer side, which fills the cell.
    return FSettings.MaxDpi > 0 ? static_cast<int>(std::ceil(FLayout.C / 2.54 * FSettings.MaxDpi))
                                : 0;
}

void TJob::PlaceImage(TSourceFile& File, const std::string& Name, TContentKind Kind,
    std::optional<TPreparedImage> Prepared)
{
    TImageDescription image;
    // The image decoded ahead, when it came from the file opened here.
    if (Prepared && Prepared->Status.SameFile(File.Status())
        && Prepared->Status.Size == File.Size()) {
        image = std::move(Prepared->Image);
    } else if (!DescribeImage(Kind, File, image, MaxLongSide())) {
        ReportUnreadable(File.FileName());
        return;
    }
    // Data that could not be decoded here (a 12-bit JPEG, a broken stream) still gets its cell,
    // marked, and the user is told why: a marked cell alone would not say what went wrong.
    if (!image.Broken.empty())
        ReportUnreadable(File.FileName(), image.Broken);
    // The image's box is its drawn size in points (its resolution where it has one); the cell
    // scales it anyway, so only its aspect ratio matters.
    const TImageExtent extent = DrawnExtent(image);
    const TCellBox box { { 0.0, 0.0 }, { extent.Width / CmToPt, extent.Height / CmToPt } };
    const std::string& path = File.FileName();
    PlaceCell(path, Name, box, [&](double OX, double OY, double S, const TThumbnailCell& Cell) {
        WriteCellPiece(
            *FOut, MakeImagePiece(image, DocumentName(path), File.Handle(), path), OX, OY, S, Cell);
    });
}

template <typename TWriteCell>
void TJob::PlaceCell(const std::string& FullPath, const std::string& Name, const TCellBox& Box,
    TWriteCell&& WriteCell)
{
    // The longer side fills the cell; equal sides use the height.
    const double side = Box.Extent.X > Box.Extent.Y ? Box.Extent.X : Box.Extent.Y;
    if (side == 0.0) {
        // A box without width and height has no scale; the file takes no cell.
        FFeedback.ShowError("", "Begrenzungsrahmen ohne Breite und Höhe in " + FullPath);
        ++FResult.PassedOver;
        return;
    }

    const double s = FLayout.C / side;
    if (FormatFixed(s, 6, 4, '.') == FormatFixed(0.0, 6, 4, '.')) {
        // The document's scale has four decimals: a box this large would be drawn with the
        // scale 0, so nothing of it would show, and the cell would blame the file for it.
        FFeedback.ShowError("", "Begrenzungsrahmen zu groß für die Zelle in " + FullPath);
        ++FResult.PassedOver;
        return;
    }

    const TFPoint cell = FCell.Corner();
    const double d = FSettings.Distance;
    WriteCaption(*FOut, Name, cell.X, cell.Y - d / 2, FSettings.TextFont);

    const double ox = cell.X - Box.Origin.X * s;
    const double oy = cell.Y - Box.Origin.Y * s;
    FSettings.Scale = s;

    // The progress and the count together: a receiver that counts the progress counts the
    // placed files.
    FFeedback.ShowProgress(FullPath);
    FFeedback.ProcessEvents();
    ++FResult.Placed;

    WriteCell(ox, oy, s, TThumbnailCell { cell.X, cell.Y, FLayout.C, FSettings.TextFont });

    MoveOn();
}

void TJob::ReportUnreadable(const std::string& Path, const std::string& Reason)
{
    FFeedback.ShowError(
        "", "Fehler beim Lesen von " + Path + (Reason.empty() ? "" : "\n" + Reason));
    ++FResult.PassedOver;
}

void TJob::ReportNothingFound(const std::string& Item)
{
    // An empty item (two ";" in a row) names nothing; every copy searches again, and an item
    // is reported once.
    if (Item.empty()
        || std::find(FItemsWithoutFiles.begin(), FItemsWithoutFiles.end(), Item)
            != FItemsWithoutFiles.end())
        return;
    FItemsWithoutFiles.push_back(Item);
    ++FResult.ItemsWithoutFiles;
    FFeedback.ShowNothingFound(Item);
}

void TJob::LookUpOwnPages()
{
    // Looked up after the names of a copy were searched: a name found then leads to a page only
    // if that page was there, so another spelling of a page's path or a link to it is told by
    // its status, as the output file's is. The pages of earlier copies are among them.
    FOwnPageFiles.clear();
    if (FOwnPages.empty())
        return;
    for (const TPngPage& page : PngPagesPresent(FOwnPages)) {
        if (const std::optional<TFileStatus> status = FileStatus(page.Path))
            FOwnPageFiles.push_back(*status);
    }
}

bool TJob::IsOwnPage(const TFileStatus& Status) const
{
    return std::any_of(FOwnPageFiles.begin(), FOwnPageFiles.end(),
        [&](const TFileStatus& Page) { return Page.SameFile(Status); });
}

void TJob::MoveOn()
{
    // A page break as soon as the page is full, before it is known whether another file follows.
    if (FCell.MoveOn()) {
        WriteLine("newpage");
        ++FPage;
        WritePageProlog();
    }
}

void TJob::CloseAfterFailure()
{
    // What has been written so far stays; a second failure on the way out adds nothing for the
    // user, who has been told already that the job ended.
    try {
        // A print queue would print a sheet cut short, and Ghostscript's pages of it are none:
        // those targets are aborted.
        if (FOut && TargetKeepsCutShortDocument(FSettings, FTarget))
            FOut->Finish();
        else if (FOut)
            FOut->Abort();
    } catch (...) {
    }
}

} // namespace

double CellSide(const JobSettings& Settings) { return SheetLayout(Settings).C; }

TJobResult RunJob(const JobSettings& Settings, TJobFeedback& Feedback, const TJobTools& Tools,
    const TPortDevices& Ports)
{
    TTargetOptions target;
    target.Ports = Ports;
    target.Tools = Tools;
    return TJob(Settings, Feedback, std::move(target)).Run();
}

TJobResult RunJobToStandardOutput(
    const JobSettings& Settings, TJobFeedback& Feedback, const TJobTools& Tools)
{
    TTargetOptions target;
    target.Tools = Tools;
    target.StandardOutput = true;
    return TJob(Settings, Feedback, std::move(target)).Run();
}
