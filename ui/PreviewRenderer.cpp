#include "ui/PreviewRenderer.h"

#include "job/JobFeedback.h"
#include "job/RunJob.h"
#include "ui/WindowJobFeedback.h"

#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The job's messages come up as they do for "Drucken", and the job waits for them; but the
// rendering runs beside the user's work, so it sets no busy cursor.
class TPreviewJobFeedback : public TWindowJobFeedback
{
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
};

namespace {

// The first line of Ghostscript's output that reports an error, else its last line.
QString FirstErrorLine(const QString& Output)
{
    const QStringList lines = Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("Error")))
            return line.trimmed();
    }
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Renders the document Document into Folder's page files. Returns the failure, or an empty
// text.
QString RenderWithGhostscript(const QString& Document, const JobSettings& Settings,
    const QString& Folder, int Resolution, const TJobFeedback& Feedback)
{
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        return GhostscriptMissingText();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gs,
        { QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r%1").arg(Resolution),
            QStringLiteral("-dTextAlphaBits=4"),
            // The paper of the sheet, upright as the job describes it.
            QStringLiteral("-dDEVICEWIDTHPOINTS=%1").arg(Settings.PapSize.X * CmToPt),
            QStringLiteral("-dDEVICEHEIGHTPOINTS=%1").arg(Settings.PapSize.Y * CmToPt),
            QStringLiteral("-dFIXEDMEDIA"),
            QStringLiteral("-sOutputFile=%1/%2-%d.png")
                .arg(Folder, TPreviewRenderer::PageBaseName()),
            QStringLiteral("-f"), Document });
    if (!process.waitForStarted(10000))
        return GhostscriptMissingText();
    QByteArray output;
    while (!process.waitForFinished(50)) {
        output += process.readAll();
        if (Feedback.CancelRequested()) {
            process.kill();
            process.waitForFinished(5000);
            return QString();
        }
    }
    output += process.readAll();
    const QString text = QString::fromLocal8Bit(output);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || text.contains(QStringLiteral("Error:")))
        return QStringLiteral("Ghostscript kann die Seiten nicht erzeugen: %1")
            .arg(FirstErrorLine(text));
    return QString();
}

} // namespace

QString GhostscriptMissingText()
{
    return QStringLiteral("Für die Vorschau wird Ghostscript gebraucht; es ist nicht "
                          "installiert (Paket „ghostscript“).");
}

TPreviewRenderer::TPreviewRenderer(QObject* Parent)
    : QObject(Parent)
{
}

TPreviewRenderer::~TPreviewRenderer() { Cancel(); }

QString TPreviewRenderer::PageBaseName() { return QStringLiteral("seite"); }

void TPreviewRenderer::Start(const JobSettings& Settings, const QString& Folder, int Resolution)
{
    Cancel();
    auto run = std::make_shared<TRun>();
    connect(run->Feedback.get(), &TWindowJobFeedback::Progress, this, &TPreviewRenderer::Progress);
    connect(run->Feedback.get(), &TWindowJobFeedback::Result, this,
        [run = run.get()](const QString& Text) { run->Result = Text; });
    FRun = run;
    FWorker = std::thread([this, run, Settings, Folder, Resolution] {
        TJobFeedback& feedback = *run->Feedback;
        // The job writes into the private folder, never to the target of Settings.
        JobSettings job = Settings;
        job.Printer = 0;
        const QString document = Folder + QStringLiteral("/dokument.ps");
        job.PrintFile = document.toStdString();
        const TJobResult result = RunJob(job, feedback);
        QString failure;
        if (!feedback.CancelRequested() && !result.Failed && QFile::exists(document))
            failure = RenderWithGhostscript(document, Settings, Folder, Resolution, feedback);
        QFile::remove(document);
        const bool failed = result.Failed || !failure.isEmpty();
        QMetaObject::invokeMethod(
            this, [this, run, failed, failure] { Ended(run, failed, failure); },
            Qt::QueuedConnection);
    });
}

void TPreviewRenderer::Ended(const std::shared_ptr<TRun>& Run, bool Failed, const QString& Failure)
{
    if (Run != FRun)
        return;
    if (FWorker.joinable())
        FWorker.join();
    FRun.reset();
    Q_EMIT Finished(Failed, Failure, Run->Result);
}

void TPreviewRenderer::Cancel()
{
    if (FRun)
        FRun->Feedback->Abandon();
    if (FWorker.joinable())
        FWorker.join();
    FRun.reset();
}
