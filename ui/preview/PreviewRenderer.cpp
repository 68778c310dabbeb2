#include "ui/preview/PreviewRenderer.h"

#include "job/sheet/JobFeedback.h"
#include "job/sheet/RunJob.h"
#include "lib/widgets/JobThread.h"
#include "ui/jobs/WindowJobFeedback.h"

#include <utility>

namespace {

// The job's messages come up as they do for "Drucken", and the job waits for them; but the
// rendering runs beside the user's work, so it sets no busy cursor.
class TPreviewJobFeedback : public TWindowJobFeedback
{
    Q_OBJECT

public:
    using TWindowJobFeedback::TWindowJobFeedback;
    void SetBusy(bool) override { }
};

} // namespace

struct TPreviewRenderer::TRun
{
    // Made on the window's thread, which shows what it reports; freed there after the job.
    std::unique_ptr<TPreviewJobFeedback> Feedback = std::make_unique<TPreviewJobFeedback>();
    QString Result;
    bool Failed = false; // written by the job's thread, read after it has ended
};

TPreviewRenderer::TPreviewRenderer(TJobTools Tools, QObject* Parent)
    : QObject(Parent)
    , FTools(std::move(Tools))
    , FThread(new TJobThread(QStringLiteral("Mosaikor-Vorschau"), this))
{
    connect(FThread, &TJobThread::Finished, this, &TPreviewRenderer::Ended);
}

TPreviewRenderer::~TPreviewRenderer() { Cancel(); }

QString TPreviewRenderer::PageBaseName() { return QStringLiteral("seite"); }

JobSettings TPreviewRenderer::RenderSettings(
    const JobSettings& Settings, const QString& Folder, int Resolution)
{
    // The same job, with the PNG file target in the private folder instead of the sheet's own
    // target: Ghostscript writes Folder/seite-1.png, seite-2.png, ... as the pages come.
    JobSettings job = Settings;
    job.Printer = 0;
    job.PrintFile =
        (Folder + QLatin1Char('/') + PageBaseName() + QStringLiteral(".png")).toStdString();
    job.Format = TOutputFormat::Png;
    job.Resolution = Resolution;
    // Smoothed lines would make a page of pictures of many strokes take seconds instead of a
    // fraction of one.
    job.PngSmoothGraphics = false;
    return job;
}

void TPreviewRenderer::Start(const JobSettings& Settings, const QString& Folder, int Resolution)
{
    Cancel();
    auto run = std::make_shared<TRun>();
    connect(run->Feedback.get(), &TWindowJobFeedback::Progress, this, &TPreviewRenderer::Progress);
    connect(run->Feedback.get(), &TWindowJobFeedback::Result, this,
        [run = run.get()](const QString& Text) { run->Result = Text; });
    FRun = run;
    const JobSettings job = RenderSettings(Settings, Folder, Resolution);
    FThread->Start(
        [run, job, tools = FTools] { run->Failed = RunJob(job, *run->Feedback, tools).Failed; });
}

bool TPreviewRenderer::IsRunning() const { return FThread->IsRunning(); }

void TPreviewRenderer::Ended()
{
    // The job's result text came before: it was sent before its thread ended.
    const std::shared_ptr<TRun> run = std::exchange(FRun, nullptr);
    if (run)
        Q_EMIT Finished(run->Failed, run->Result);
}

void TPreviewRenderer::Cancel()
{
    if (FRun)
        FRun->Feedback->Abandon();
    FThread->Wait();
    FRun.reset();
}

#include "PreviewRenderer.moc"
