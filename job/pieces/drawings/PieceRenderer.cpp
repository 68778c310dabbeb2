#include "job/pieces/drawings/PieceRenderer.h"

#include "job/pieces/drawings/PieceChecker.h"
#include "job/pieces/drawings/RenderCache.h"
#include "job/targets/ghostscript/Ghostscript.h"
#include "platform/ChildProcess.h"
#include "platform/ExecutablePath.h"
#include "platform/FileStamp.h"

#include <QFile>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TChildRun
{
    enum class TEnd { Exited, TimedOut, Crashed, Cancelled, NotStarted } End = TEnd::NotStarted;
    int ExitStatus = -1;
    int Signal = 0;
    std::string Output; // standard output, when not written to a file
    std::string Error; // standard error, or why it did not start
};

// Runs Program with Args as a limited child and waits for its end, at most TimeLimitSeconds;
// Missing is the reason when the program is not there. Its standard output goes to Sink when
// given, otherwise into the result.
TChildRun RunLimited(const std::string& Program, const std::vector<std::string>& Args,
    const std::string& Missing, const TRenderSettings& Settings, QFile* Sink,
    const std::function<bool()>& Stop)
{
    TChildRun run;
    TChildProcess child;
    if (!child.MakeTemporaryFolder()) {
        run.Error = child.ErrorString();
        return run;
    }
    child.SetLimits(RenderChildLimits(Settings));
    const TClock::time_point deadline =
        TClock::now() + std::chrono::seconds(Settings.TimeLimitSeconds);
    bool timedOut = false;
    bool stopped = false;
    const auto check = [&]() {
        if (Stop && Stop())
            stopped = true;
        else if (TClock::now() >= deadline)
            timedOut = true;
        return stopped || timedOut;
    };
    const auto onOutput = [&](const char* Data, std::size_t Size) {
        if (Sink)
            return Sink->write(Data, static_cast<qint64>(Size)) == static_cast<qint64>(Size);
        run.Output.append(Data, Size);
        return true;
    };
    if (!child.Start(Program, Args, onOutput, check)) {
        run.Error = child.ProgramMissing() ? Missing : child.ErrorString();
        return run;
    }
    const TChildProcess::TWaitResult result = child.Finish();
    run.Error = child.ErrorOutput();
    if (result == TChildProcess::TWaitResult::Cancelled) {
        child.Kill();
        run.End = timedOut ? TChildRun::TEnd::TimedOut : TChildRun::TEnd::Cancelled;
        return run;
    }
    if (result == TChildProcess::TWaitResult::Failed) {
        child.Kill();
        run.Error = child.ErrorString();
        return run;
    }
    if (child.TermSignal() != 0) {
        run.End = TChildRun::TEnd::Crashed;
        run.Signal = child.TermSignal();
        return run;
    }
    run.End = TChildRun::TEnd::Exited;
    run.ExitStatus = child.ExitStatus();
    return run;
}

// The first lines a program wrote as its reason, without the blank ones around them.
std::string ReasonOf(const std::string& Text)
{
    std::string reason = Text;
    while (
        !reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    constexpr std::size_t Longest = 400;
    if (reason.size() > Longest)
        reason = reason.substr(0, Longest) + " ...";
    return reason;
}

// What Ghostscript said against a page, from its error line on: "Error: ..." as it wrote it;
// all it said when it named no error.
std::string GhostscriptError(const std::string& Output)
{
    const std::string line = GhostscriptErrorLine(Output);
    const std::size_t at = line.find("Error:");
    if (at == std::string::npos)
        return ReasonOf(Output);
    return line.substr(at);
}

// The box lines ("%%BoundingBox:", "%%HiResBoundingBox:") of the header of the EPS file Path.
std::vector<QByteArray> BoxLines(const QString& Path)
{
    std::vector<QByteArray> lines;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (int n = 0; n < 100 && !file.atEnd(); ++n) {
        const QByteArray line = file.readLine(4096);
        if (line.startsWith("%%BoundingBox:") || line.startsWith("%%HiResBoundingBox:"))
            lines.push_back(line.endsWith('\n') ? line : line + '\n');
        if (line.startsWith("%%EndComments"))
            break;
    }
    return lines;
}

// eps2write gives its EPS the box of the ink; the piece's box must be the page's, which the
// renderer's piece has. Its box lines go in place of eps2write's. Its header's date goes, as the
// renderer's does: the same file gives the same piece whenever it is made.
bool PutPieceHeader(const QString& Path, const std::vector<QByteArray>& Lines)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray old = file.readAll();
    file.close();
    QByteArray fresh;
    fresh.reserve(old.size() + 200);
    bool written = false;
    bool inHeader = true;
    qsizetype at = 0;
    while (at < old.size()) {
        qsizetype end = old.indexOf('\n', at);
        end = end < 0 ? old.size() : end + 1;
        const QByteArray line = old.mid(at, end - at);
        at = end;
        if (inHeader && line.startsWith("%%CreationDate:"))
            continue;
        if (inHeader && !Lines.empty()
            && (line.startsWith("%%BoundingBox:") || line.startsWith("%%HiResBoundingBox:"))) {
            if (!written)
                for (const QByteArray& box : Lines)
                    fresh += box;
            written = true;
            continue;
        }
        if (line.startsWith("%%EndComments"))
            inHeader = false;
        fresh += line;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(fresh) == fresh.size() && file.flush();
}

std::string AbsolutePath(const std::string& Path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Path, error);
    return error ? Path : absolute.string();
}

// Ghostscript reads "%d" in an output file's name as the page number: a "%" of the name is
// doubled so that it stays itself.
std::string OutputFileName(const std::string& Path)
{
    std::string name;
    for (const char c : Path) {
        name += c;
        if (c == '%')
            name += '%';
    }
    return name;
}

TPieceOutcome FromRun(const TChildRun& Run, const TRenderSettings& Settings)
{
    switch (Run.End) {
    case TChildRun::TEnd::TimedOut:
        return TimedOutPiece(Settings);
    case TChildRun::TEnd::Crashed:
        return { TPieceState::Crashed, {},
            "Das Zeichnen der Datei ist abgebrochen (Signal " + std::to_string(Run.Signal) + ")." };
    case TChildRun::TEnd::Cancelled:
        return { TPieceState::Cancelled, {}, {} };
    case TChildRun::TEnd::NotStarted:
        return { TPieceState::Failed, {}, ReasonOf(Run.Error) };
    case TChildRun::TEnd::Exited:
        break;
    }
    return { TPieceState::Failed, {}, ReasonOf(Run.Error) };
}

std::string Variant(TContentKind Kind, const TRenderSettings& Settings)
{
    // The renderer's version too: a new one may draw differently.
    return std::string(Kind == TContentKind::Pdf ? "pdf" : "svg")
        + " cell=" + std::to_string(std::lround(Settings.CellSide)) + " " + MOSAIKOR_VERSION;
}

} // namespace

std::string PieceKey(const std::string& Path, TContentKind Kind, const TRenderSettings& Settings)
{
    const std::optional<TFileStamp> stamp = FileStampOf(Path);
    if (!stamp)
        return {};
    return TRenderCache::Key(Path, *stamp, 1, Variant(Kind, Settings));
}

TPieceOutcome RenderPiece(const std::string& FileName, TContentKind Kind,
    const TRenderSettings& Settings, TRenderCache& Cache, TPieceChecker& Checker,
    const std::function<bool()>& Stop, const std::set<std::string>& Keep)
{
    // Absolute, so that no name can pass for an option: Ghostscript reads a word that begins
    // with "-" as a switch and one that begins with "@" as a file of more switches.
    const std::string path = AbsolutePath(FileName);
    const std::string key = PieceKey(path, Kind, Settings);
    if (key.empty())
        return { TPieceState::Failed, {}, "Die Datei ist nicht mehr da." };
    if (std::optional<std::string> found = Cache.Find(key))
        return { TPieceState::Ready, *found, {} };

    const std::string pieceFile = Cache.NewPieceFile();
    if (pieceFile.empty())
        return { TPieceState::Failed, {},
            "Im Zwischenspeicher " + Cache.Folder() + " ist kein Platz für das Bild." };
    struct TDiscard
    {
        std::string Path;
        ~TDiscard()
        {
            if (!Path.empty())
                TRenderCache::Discard(Path);
        }
    } discard { pieceFile };

    {
        QFile sink(QString::fromStdString(pieceFile));
        if (!sink.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return { TPieceState::Failed, {}, sink.errorString().toStdString() };
        const TChildRun rendered = RunLimited(Settings.Renderer,
            { Kind == TContentKind::Pdf ? "--pdf" : "--svg", "--cell",
                std::to_string(std::lround(Settings.CellSide)), "--", path },
            "Das Programm " + Settings.Renderer + " fehlt.", Settings, &sink, Stop);
        if (rendered.End != TChildRun::TEnd::Exited || rendered.ExitStatus != 0)
            return FromRun(rendered, Settings);
        if (!sink.flush())
            return { TPieceState::Failed, {}, sink.errorString().toStdString() };
    }

    // Once for every piece, and only when it is made: what Ghostscript rejects here would
    // otherwise fail in every sheet, and a printer is no place to find out.
    const TPieceOutcome checked = Checker.Check(pieceFile, Stop);
    if (checked.State == TPieceState::TimedOut || checked.State == TPieceState::Cancelled)
        return checked;
    if (checked.State != TPieceState::Ready) {
        if (Kind != TContentKind::Pdf)
            return { TPieceState::Failed, {},
                "Ghostscript lehnt die gezeichnete Datei ab: " + checked.Reason };
        // Ghostscript's own reading of the page (its CropBox, as the renderer takes it).
        const std::vector<QByteArray> box = BoxLines(QString::fromStdString(pieceFile));
        // The piece's file is the one file Ghostscript writes.
        const std::vector<std::string> again = GhostscriptArguments(TGhostscriptInput::Document,
            { "-sDEVICE=eps2write", "-dFirstPage=1", "-dLastPage=1", "-dUseCropBox",
                "-sOutputFile=" + OutputFileName(pieceFile), path });
        const TChildRun remade =
            RunLimited(Settings.Ghostscript, again, GhostscriptMissing, Settings, nullptr, Stop);
        if (remade.End != TChildRun::TEnd::Exited)
            return FromRun(remade, Settings);
        const std::string remadeSaid = remade.Output + remade.Error;
        if (remade.ExitStatus != 0 || remadeSaid.find("Error:") != std::string::npos)
            return { TPieceState::Failed, {},
                "Ghostscript lehnt die Seite ab: " + GhostscriptError(remadeSaid) };
        if (!PutPieceHeader(QString::fromStdString(pieceFile), box))
            return { TPieceState::Failed, {},
                "Das Bild lässt sich nicht im Zwischenspeicher " + Cache.Folder() + " ablegen." };
    }

    std::optional<std::string> stored = Cache.Store(pieceFile, key, Keep);
    if (!stored)
        return { TPieceState::Failed, {},
            "Das Bild lässt sich nicht im Zwischenspeicher " + Cache.Folder() + " ablegen." };
    discard.Path.clear();
    return { TPieceState::Ready, *stored, {} };
}
