#include "ui/PreviewRenderer.h"

#include "job/JobFeedback.h"
#include "job/RunJob.h"
#include "lib/widgets/MosaikorApplication.h"
#include "ui/MessageDialogs.h"

#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStringList>

#include <functional>

struct TPreviewRenderer::TRun
{
    std::atomic<bool> Cancelled { false };
};

namespace {

// The job's feedback on the renderer's thread. Messages are shown by the window's thread, and
// the job waits for the user to close them, as it does when it prints; a cancelled rendering
// stops waiting at once, so that cancelling never waits for a dialog.
class TPreviewFeedback : public TJobFeedback
{
public:
    TPreviewFeedback(TPreviewRenderer* Renderer, const std::atomic<bool>& Cancelled)
        : FRenderer(Renderer)
        , FCancelled(Cancelled)
    {
    }

    void ShowError(const std::string& Title, const std::string& Text) override
    {
        const QString title = QString::fromStdString(Title);
        const QString text = QString::fromStdString(Text);
        ShowAndWait([title, text] {
            if (title.isEmpty())
                ErrorDialog(text);
            else
                ErrorDialog(title, text);
        });
    }
    void ShowWriteError(const std::string& Text) override
    {
        const QString text = QString::fromStdString(Text);
        ShowAndWait([text] { std::unique_ptr<QMessageBox>(CreateErrorReport(text))->exec(); });
    }
    void ShowProgress(const std::string& FullPath) override
    {
        Q_EMIT FRenderer->Progress(QString::fromStdString(FullPath));
    }
    void ShowResult(const std::string& Text) override { Result = QString::fromStdString(Text); }
    void SetBusy(bool) override { }
    void ProcessEvents() override { }
    bool CancelRequested() const override { return FCancelled; }

    QString Result;

private:
    void ShowAndWait(std::function<void()> Show)
    {
        if (FCancelled)
            return;
        auto shown = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            FRenderer,
            [Show, shown] {
                Show();
                shown->release();
            },
            Qt::QueuedConnection);
        while (!shown->tryAcquire(1, 50)) {
            if (FCancelled)
                return;
        }
    }

    TPreviewRenderer* FRenderer;
    const std::atomic<bool>& FCancelled;
};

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
    const QString& Folder, int Resolution, const std::atomic<bool>& Cancelled)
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
        if (Cancelled) {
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
    FRun = run;
    FWorker = std::thread([this, run, Settings, Folder, Resolution] {
        TPreviewFeedback feedback(this, run->Cancelled);
        // The job writes into the private folder, never to the target of Settings.
        JobSettings job = Settings;
        job.Printer = 0;
        const QString document = Folder + QStringLiteral("/dokument.ps");
        job.PrintFile = document.toStdString();
        const TJobResult result = RunJob(job, feedback);
        QString failure;
        if (!run->Cancelled && !result.Failed && QFile::exists(document))
            failure = RenderWithGhostscript(document, Settings, Folder, Resolution, run->Cancelled);
        QFile::remove(document);
        const bool failed = result.Failed || !failure.isEmpty();
        const QString resultText = feedback.Result;
        QMetaObject::invokeMethod(
            this,
            [this, run, failed, failure, resultText] { Ended(run, failed, failure, resultText); },
            Qt::QueuedConnection);
    });
}

void TPreviewRenderer::Ended(
    const std::shared_ptr<TRun>& Run, bool Failed, const QString& Failure, const QString& Result)
{
    if (Run != FRun || Run->Cancelled)
        return;
    if (FWorker.joinable())
        FWorker.join();
    FRun.reset();
    Q_EMIT Finished(Failed, Failure, Result);
}

void TPreviewRenderer::Cancel()
{
    if (FRun)
        FRun->Cancelled = true;
    if (FWorker.joinable())
        FWorker.join();
    FRun.reset();
}
