#pragma once

// Renders a contact sheet into page pictures for the preview, in the background.

#include "job/settings/JobSettings.h"
#include "job/settings/JobTools.h"

#include <QObject>
#include <QString>

#include <memory>

class TJobThread;

/**
 * Runs the job of Settings into a folder as PNG pages, BaseName-1.png, BaseName-2.png, ...,
 * rendered by Ghostscript at Resolution dots per inch, on a thread of its own: the window
 * stays answering and shows each page as soon as its file is complete (TPreviewPages). The job
 * reports as it does for "Drucken": its messages come up in message dialogs, over the window
 * that owns the renderer. Nothing is written to the target of Settings.
 *
 * One rendering at a time; Start while one runs cancels it first. The destructor cancels and
 * waits, so the folder may be removed right after.
 */
class TPreviewRenderer : public QObject
{
    Q_OBJECT

public:
    // Its jobs run with Tools.
    explicit TPreviewRenderer(TJobTools Tools, QObject* Parent = nullptr);
    ~TPreviewRenderer() override;

    // The name the page files begin with.
    static QString PageBaseName();
    // The job that renders Settings into Folder: the same sheet with the PNG file target
    // Folder/seite.png at Resolution dots per inch instead of the target of Settings.
    static JobSettings RenderSettings(
        const JobSettings& Settings, const QString& Folder, int Resolution);

    void Start(const JobSettings& Settings, const QString& Folder, int Resolution);
    // Stops the running rendering and waits until it has ended; Finished is not emitted.
    void Cancel();
    bool IsRunning() const;

Q_SIGNALS:
    // The file that the job is placing.
    void Progress(const QString& FullPath);
    // The rendering ended. Failed: the job ended by a failure, which it has shown (Ghostscript
    // missing or failing among them). Result is the job's result text ("12 Dateien
    // verarbeitet").
    void Finished(bool Failed, const QString& Result);

private:
    struct TRun;
    void Ended();

    TJobTools FTools;
    std::shared_ptr<TRun> FRun;
    TJobThread* FThread = nullptr;
};
