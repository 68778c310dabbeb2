#include "job/RunJob.h"

#include "job/Caption.h"
#include "job/EpsHeader.h"
#include "job/JobFeedback.h"
#include "job/PSNumbers.h"
#include "job/SettingsCheck.h"
#include "job/Thumbnail.h"
#include "lib/Errors.h"
#include "lib/ExtStreams.h"
#include "lib/PathTexts.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Large blocks, so that writes to a port go out in large pieces.
constexpr std::uint32_t OutputBufferSize = 65536;
constexpr const char* JobTitle = "Mosaikor";
constexpr const char* StandardOutputName = "Standardausgabe";
// How a write stream's failure message begins (its contract); it tells a failure inside the
// thumbnail copy, which reads one file and writes another, apart from a failed read.
constexpr std::string_view StreamWriteFailure = "Fehler beim Schreiben nach ";

// The page as oriented and its printable area, in cm from its lower-left corner.
struct TPageGeometry
{
    double W = 0.0; // width of the page
    double H = 0.0; // height of the page
    double Wr = 0.0; // right edge of the printable area
    double Ht = 0.0; // top edge of the printable area
    double C = 0.0; // side of the square cell
};

TPageGeometry PageGeometry(const JobSettings& Settings)
{
    TPageGeometry g;
    g.W = Settings.Landscape ? Settings.PapSize.Y : Settings.PapSize.X;
    g.H = Settings.Landscape ? Settings.PapSize.X : Settings.PapSize.Y;
    g.Wr = g.W - Settings.Rand.Right;
    g.Ht = g.H - Settings.Rand.Top;
    const double n = Settings.LayoutCount;
    const double d = Settings.Distance;
    if (Settings.Layout == 1) {
        // Exactly n cells between the left and the right margin.
        g.C = (g.Wr - Settings.Rand.Left - (n - 1) * d) / n;
    } else {
        // n rows between the top and the bottom margin, a gap below every row for its
        // captions and one centimetre more below the last.
        g.C = (g.Ht - Settings.Rand.Bottom - n * d - 1) / n;
    }
    return g;
}

std::string Cm(double Value) { return FormatFixed(Value, 4, 1, '.'); }

// A length in cm as whole points, halves to the even neighbour.
std::string WholePoints(double Cm)
{
    const double points = std::nearbyint(std::clamp(Cm * CmToPt, -1e15, 1e15));
    return FormatInteger(static_cast<long long>(points));
}

// Where the document goes: how it is opened, the name messages give it, and the path that a
// found name is compared with so that the job does not read its own output.
struct TTarget
{
    std::string Name;
    bool IsFile = false; // only a file can be among the names a pattern finds
    std::string OwnPath;
    std::function<std::unique_ptr<TWriteFileStream>()> Open;
};

// What the job was doing when a failure arrived; it decides what the user is told.
enum class TJobPhase {
    Writing, // writing the document: a failure is a write failure
    Scanning, // reading an EPS header: the failure's own message
    Copying, // copying an EPS file: reading one file and writing the other
};

class TJob
{
public:
    TJob(const JobSettings& Settings, TJobFeedback& Feedback, TTarget Target)
        : FSettings(Settings)
        , FFeedback(Feedback)
        , FTarget(std::move(Target))
        , FGeometry(PageGeometry(Settings))
    {
    }

    TJobResult Run();

private:
    void WriteLine(std::string_view Text) { FOut->WriteAnsiStringLine(Text); }
    void WriteHeader();
    void WritePageProlog();
    void WriteTrailer();
    void PlaceCopy();
    void PlaceName(const std::string& ItemDir, const std::string& Name);
    void ReportNothingFound(const std::string& Item);
    void MoveOn();
    bool IsOwnOutput(const std::string& FullPath) const;
    void ReportFailure(const std::exception& Failure);
    void CloseAfterFailure();

    JobSettings FSettings;
    TJobFeedback& FFeedback;
    TTarget FTarget;
    TPageGeometry FGeometry;
    std::unique_ptr<TWriteFileStream> FOut;
    TJobPhase FPhase = TJobPhase::Writing;
    int FPage = 1; // the number of the page being written, across copies
    double FX = 0.0; // the lower-left corner of the next cell
    double FY = 0.0;
    TJobResult FResult;
    std::vector<std::string> FItemsWithoutFiles;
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
    if (!(FGeometry.C > 0.0) || !std::isfinite(FGeometry.C)) {
        FFeedback.ShowError(JobTitle,
            "Kein Platz für die Bilder: Seitenränder, Abstand und Anzahl lassen keine Zelle "
            "übrig");
        FResult.Failed = true;
        return FResult;
    }

    if (!FSettings.Files.empty()) {
        try {
            FOut = FTarget.Open();
        } catch (const std::exception&) {
            FFeedback.ShowError(JobTitle, "Fehler beim Öffnen von " + FTarget.Name);
            FResult.Failed = true;
            return FResult;
        }

        try {
            WriteHeader();
            for (int copy = 1; copy <= FSettings.Copies; ++copy)
                PlaceCopy();
            WriteTrailer();
            FPhase = TJobPhase::Writing;
            FOut->Close();
        } catch (const std::exception& failure) {
            ReportFailure(failure);
            CloseAfterFailure();
            FResult.Failed = true;
            return FResult;
        }
    }

    FFeedback.ShowResult(std::to_string(FResult.Placed) + " Dateien verarbeitet");
    return FResult;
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
    WriteLine("%%Page: " + FormatInteger(FPage) + " " + FormatInteger(FPage));
    WriteLine("/newpage {showpage} bind def");
    WriteLine("/cm {28.35 mul} def");
    if (FSettings.Landscape)
        WriteLine(Cm(FSettings.PapSize.X) + " cm 0 translate 90 rotate");
}

void TJob::WriteTrailer()
{
    WriteLine("end");
    WriteLine("%%Trailer");
    WriteLine("%%Pages: " + FormatInteger(FPage - 1));
    WriteLine("%%EOF");
}

void TJob::PlaceCopy()
{
    WritePageProlog();
    FX = FSettings.Rand.Left;
    FY = FGeometry.Ht - FGeometry.C;

    // Every copy searches the directory again, as the window program always did.
    std::string rest = FSettings.Files;
    while (!rest.empty()) {
        const std::string item = CutFirstItem(rest, ';');
        // A name is read where it was found: an item with a folder of its own ("sub/*.eps")
        // finds its names in that folder, and looking for them in Directory instead would
        // report every one of them as unreadable.
        const std::string itemDir = ItemDirectory(FSettings.Directory, item);
        const FileListTyp names = ExpandPattern(FSettings.Directory, item);
        if (names.empty())
            ReportNothingFound(item);
        for (const std::string& name : names)
            PlaceName(itemDir, name);
    }

    FPhase = TJobPhase::Writing;
    WriteLine("newpage");
    ++FPage;
}

void TJob::PlaceName(const std::string& ItemDir, const std::string& Name)
{
    const std::string fullPath = JoinPath(ItemDir, Name, "");
    if (IsOwnOutput(fullPath))
        return;

    TFPoint origin;
    TFPoint extent;
    FPhase = TJobPhase::Scanning;
    if (!ReadBoundingBox(fullPath, FSettings.PapSize, origin, extent)) {
        FFeedback.ShowError("", "Fehler beim Lesen von " + fullPath);
        ++FResult.PassedOver;
        return;
    }
    // The longer side fills the cell; equal sides use the height.
    const double side = extent.X > extent.Y ? extent.X : extent.Y;
    if (side == 0.0) {
        // A box without width and height has no scale; the file takes no cell.
        FFeedback.ShowError("", "Begrenzungsrahmen ohne Breite und Höhe in " + fullPath);
        ++FResult.PassedOver;
        return;
    }

    const double s = FGeometry.C / side;
    if (FormatFixed(s, 6, 4, '.') == FormatFixed(0.0, 6, 4, '.')) {
        // The document's scale has four decimals: a box this large would be drawn with the
        // scale 0, so nothing of it would show, and the cell would blame the file for it.
        FFeedback.ShowError("", "Begrenzungsrahmen zu groß für die Zelle in " + fullPath);
        ++FResult.PassedOver;
        return;
    }

    FPhase = TJobPhase::Writing;
    const double d = FSettings.Distance;
    WriteCaption(*FOut, Name, FX, FY - d / 2, FSettings.TextFont);

    const double ox = FX - origin.X * s;
    const double oy = FY - origin.Y * s;
    FSettings.Scale = s;

    FFeedback.ShowProgress(fullPath);
    FFeedback.ProcessEvents();
    ++FResult.Placed;

    FPhase = TJobPhase::Copying;
    if (!WriteThumbnail(
            *FOut, fullPath, ox, oy, s, { FX, FY, FGeometry.C, FSettings.TextFont }, FFeedback))
        ++FResult.PassedOver; // counted as placed, but its picture is missing
    FPhase = TJobPhase::Writing;

    MoveOn();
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
    const double c = FGeometry.C;
    const double d = FSettings.Distance;
    FX = FX + c + d;
    if (FX + c > FGeometry.Wr) {
        FX = FSettings.Rand.Left;
        FY = FY - c - d;
        // A page break as soon as the next line would not fit, before it is known whether
        // another file follows.
        if (FY < FSettings.Rand.Bottom - 0.1) {
            FY = FGeometry.Ht - c;
            WriteLine("newpage");
            ++FPage;
            WritePageProlog();
        }
    }
}

bool TJob::IsOwnOutput(const std::string& FullPath) const
{
    if (!FTarget.IsFile)
        return false;
    // The text comparison catches the plain case; the file comparison also catches another
    // spelling of the same path and a link to the output.
    return FullPath == FTarget.OwnPath || IsSameFile(FullPath, FTarget.OwnPath);
}

void TJob::ReportFailure(const std::exception& Failure)
{
    bool writeFailure = FPhase == TJobPhase::Writing;
    if (FPhase == TJobPhase::Copying)
        writeFailure = std::string_view(Failure.what()).starts_with(StreamWriteFailure);
    if (writeFailure)
        FFeedback.ShowWriteError("Fehler beim Schreiben nach " + FTarget.Name);
    else
        FFeedback.ShowError("", Failure.what());
}

void TJob::CloseAfterFailure()
{
    // What has been written so far stays; a second failure on the way out adds nothing for the
    // user, who has been told already that the job ended.
    try {
        FOut->Close();
    } catch (...) {
    }
}

} // namespace

double CellSide(const JobSettings& Settings) { return PageGeometry(Settings).C; }

TJobResult RunJob(const JobSettings& Settings, TJobFeedback& Feedback, const TPortDevices& Ports)
{
    TTarget target;
    target.Name = TargetName(Settings.Printer, Settings.Directory, Settings.PrintFile);
    target.IsFile = Settings.Printer == 0;
    if (target.IsFile)
        target.OwnPath = OutputPath(Settings.Directory, Settings.PrintFile);
    target.Open = [&Settings, &Ports]() {
        return OpenTarget(
            Settings.Printer, Settings.Directory, Settings.PrintFile, Ports, OutputBufferSize);
    };
    return TJob(Settings, Feedback, std::move(target)).Run();
}

TJobResult RunJobToStandardOutput(const JobSettings& Settings, TJobFeedback& Feedback)
{
    TTarget target;
    target.Name = StandardOutputName;
    // Standard output redirected into a file of the directory must not be read as an input;
    // the system's name for it leads to that file.
    target.IsFile = true;
    target.OwnPath = "/dev/stdout";
    target.Open = []() { return TWriteFileStream::StandardOutput(OutputBufferSize); };
    return TJob(Settings, Feedback, std::move(target)).Run();
}
