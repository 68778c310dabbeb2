#include "job/sheet/RunJob.h"

#include "job/pieces/PieceSource.h"
#include "job/pieces/SourceFile.h"
#include "job/settings/SettingsCheck.h"
#include "job/sheet/Caption.h"
#include "job/sheet/CellWriter.h"
#include "job/sheet/FileList.h"
#include "job/sheet/JobFeedback.h"
#include "job/sheet/SheetLayout.h"
#include "job/targets/ByteSink.h"
#include "lib/Errors.h"
#include "lib/PSNumbers.h"
#include "lib/PathTexts.h"
#include "platform/ChildLimits.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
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

class TJob
{
public:
    TJob(const JobSettings& Settings, TJobFeedback& Feedback, TTargetOptions Target)
        : FSettings(Settings)
        , FFeedback(Feedback)
        , FTarget(std::move(Target))
        , FTargetName(TargetDisplayName(Settings, FTarget))
        , FLayout(SheetLayout(Settings))
        , FSource(PieceSettings())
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
    // Opens the file, passes over the job's own output, takes the file's piece and places
    // its cell.
    void PlaceName(const std::string& ItemDir, const std::string& Name);
    TPieceSourceSettings PieceSettings() const;
    // Places a file whose box (in cm) is known: the checks of its scale, the caption, then
    // WriteCell(OX, OY, S, Cell) for the cell's own PostScript, and the move to the next cell.
    template <typename TWriteCell>
    void PlaceCell(const std::string& FullPath, const std::string& Name, const TCellBox& Box,
        TWriteCell&& WriteCell);
    // A file the job could not read: "Fehler beim Lesen von" Path, with Reason on a second line
    // when there is one; the file counts as passed over.
    void ReportUnreadable(const std::string& Path, const std::string& Reason = {});
    void ReportNothingFound(const std::string& Item);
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
    int FPage = 1; // the number of the page being written, across copies
    TCellCursor FCell { FLayout }; // the next cell
    TJobResult FResult;
    std::vector<std::string> FItemsWithoutFiles;
    // Starts its workers when the first image or drawing is planned: a job of EPS files alone
    // starts no thread.
    TPieceSource FSource;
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
    // copy is searched before its first cell, so that the images and drawings among the names
    // can be worked on ahead of the writer.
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
        for (const std::string& name : item.Names)
            paths.push_back(JoinPath(item.Dir, name, ""));
        items.push_back(std::move(item));
    }
    // Looked up after the names of a copy were searched: a name found then leads to one of the
    // target's files (a PNG page) only if that file was there, so another spelling of its path
    // or a link to it is told by its status.
    FOut->LookUpOwnFiles();
    FSource.Plan(paths);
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
        for (const std::string& name : item.Names)
            PlaceName(item.Dir, name);
    }

    WriteLine("newpage");
    ++FPage;
}

void TJob::PlaceName(const std::string& ItemDir, const std::string& Name)
{
    CheckCancel();
    const std::string fullPath = JoinPath(ItemDir, Name, "");
    // The job's own output, by its name without opening anything (a PNG target's every page
    // name, those of an earlier, longer run included); the status below catches another
    // spelling of the same path and a link to the output.
    if (FOut->IsOwnName(fullPath))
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
    if (FOut->IsOwnFile(eps.Status()))
        return;

    TPieceWaiting waiting;
    waiting.Rendering = [this](const std::string& Path) {
        FFeedback.ShowRendering(Path);
        FFeedback.ProcessEvents();
    };
    waiting.WhileWaiting = [this]() {
        FFeedback.ProcessEvents();
        return !FFeedback.CancelRequested();
    };
    TTakenPiece piece = FSource.Take(eps, Name, waiting);
    switch (piece.State) {
    case TTaken::Cancelled:
        throw EJobCancelled();
    case TTaken::Unreadable:
        ReportUnreadable(fullPath, piece.Reason);
        return;
    case TTaken::MarkedCell: {
        ReportUnreadable(fullPath, piece.Reason);
        const TCellBox square { { 0.0, 0.0 }, { FLayout.C, FLayout.C } };
        PlaceCell(fullPath, Name, square, [&](double, double, double, const TThumbnailCell& Cell) {
            WriteFailedCell(*FOut, Cell);
        });
        return;
    }
    case TTaken::Piece:
        break;
    }
    // An image whose data could not be read is still placed (its cell is marked), and the user
    // is told why first.
    if (!piece.Reason.empty())
        ReportUnreadable(fullPath, piece.Reason);
    const TCellBox box { piece.Origin, piece.Extent };
    PlaceCell(fullPath, Name, box, [&](double OX, double OY, double S, const TThumbnailCell& Cell) {
        if (piece.Image)
            WriteCellPiece(*FOut,
                MakeImagePiece(*piece.Image, DocumentName(fullPath), eps.Handle(), fullPath), OX,
                OY, S, Cell);
        else
            WriteThumbnail(*FOut, *piece.Eps, OX, OY, S, Cell, piece.DocumentName);
    });
}

TPieceSourceSettings TJob::PieceSettings() const
{
    TPieceSourceSettings settings;
    settings.PaperSize = FSettings.PapSize;
    // Nothing is resampled unless asked: then an image gets at most MaxDpi dots per inch on
    // its longer side, which fills the cell.
    settings.MaxLongSide =
        FSettings.MaxDpi > 0 ? static_cast<int>(std::ceil(FLayout.C / 2.54 * FSettings.MaxDpi)) : 0;
    settings.Render.Renderer = FTarget.Tools.Renderer;
    settings.Render.TimeLimitSeconds = FTarget.Tools.RenderTimeLimitSeconds;
    settings.Render.Ghostscript = FTarget.Tools.Ghostscript;
    settings.Render.AddressSpace = RenderAddressSpaceLimit();
    settings.Render.CellSide = FLayout.C * CmToPt;
    return settings;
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
    FFeedback.ShowError("", FailureMessage("Fehler beim Lesen von ", Path, Reason));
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
