#include "job/pieces/drawings/PieceChecker.h"

#include "job/targets/ghostscript/Ghostscript.h"
#include "lib/PSStrings.h"

#include <chrono>
#include <cstdint>

namespace {

using TClock = std::chrono::steady_clock;

// A Ghostscript that took no more, ended, or could not be read from during a check.
constexpr const char* CheckBroken = "Ghostscript ist bei der Prüfung abgebrochen.";

} // namespace

TPieceChecker::TPieceChecker(const TRenderSettings& Settings, std::string Folder)
    : FSettings(Settings)
    , FFolder(std::move(Folder))
{
}

TPieceChecker::~TPieceChecker() = default;

bool TPieceChecker::Start()
{
    FGs = std::make_unique<TChildProcess>();
    FOutput.clear();
    if (!FGs->MakeTemporaryFolder())
        return false;
    FGs->SetLimits(RenderChildLimits(FSettings));
    // Its interactive executive reads standard input a statement at a time (with "-" it would
    // read to the end before it runs anything); -dSAFER lets it read only the pieces' folder.
    return FGs->Start(FSettings.Ghostscript,
        GhostscriptArguments(TGhostscriptInput::Statements,
            { "-sDEVICE=nullpage", "--permit-file-read=" + FFolder + "/" }),
        [this](const char* Data, std::size_t Size) {
            FOutput.append(Data, Size);
            // A piece that prints without end must not fill our memory.
            if (FOutput.size() > (1u << 20))
                FOutput.erase(0, FOutput.size() - 4096);
            return true;
        },
        {});
}

TPieceOutcome TPieceChecker::Check(const std::string& Path, const std::function<bool()>& Stop)
{
    if (!FGs || !FGs->Running()) {
        if (!Start()) {
            const std::string reason = GhostscriptStartFailure(*FGs);
            FGs.reset();
            return { TPieceState::Failed, {}, "Ghostscript lässt sich nicht starten: " + reason };
        }
    }
    // The answer ends with a mark that names this check, so that nothing of an earlier one
    // (or a piece's own output) can be taken for it.
    const std::string mark = "MOSAIKOR-PRUEFUNG-" + std::to_string(++FChecks);
    const std::string request = "/MosaikorSave save def\n{ (" + PostScriptStringBody(Path)
        + ") run } stopped\n{ (\\n" + mark
        + " NEIN ) print $error /errorname get =only (\\n) print }\n{ (\\n" + mark
        + " JA\\n) print } ifelse flush\nclear cleardictstack MosaikorSave restore\n";
    FOutput.clear();
    const auto fail = [this](TPieceState State, std::string Reason) {
        FGs->Kill();
        FGs.reset();
        return TPieceOutcome { State, {}, std::move(Reason) };
    };
    if (FGs->Write(request.data(), request.size()) != TChildProcess::TWaitResult::Done)
        return fail(TPieceState::Crashed, CheckBroken);
    const TClock::time_point deadline =
        TClock::now() + std::chrono::seconds(FSettings.TimeLimitSeconds);
    for (;;) {
        const std::size_t at = FOutput.find("\n" + mark + " ");
        if (at != std::string::npos) {
            const std::size_t end = FOutput.find('\n', at + 1);
            if (end != std::string::npos) {
                const std::string verdict =
                    FOutput.substr(at + mark.size() + 2, end - at - mark.size() - 2);
                if (verdict == "JA")
                    return { TPieceState::Ready, Path, {} };
                return { TPieceState::Failed, {},
                    "Error: " + verdict.substr(verdict.find(' ') + 1) };
            }
        }
        if (FGs->OutputEnded())
            return fail(TPieceState::Crashed, CheckBroken);
        if (Stop && Stop())
            return fail(TPieceState::Cancelled, {});
        if (TClock::now() >= deadline)
            return fail(TPieceState::TimedOut, TimedOutPiece(FSettings).Reason);
        if (FGs->ReadOutput(100) != TChildProcess::TWaitResult::Done)
            return fail(TPieceState::Crashed, CheckBroken);
    }
}
