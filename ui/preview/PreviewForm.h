#pragma once

// The preview window "Vorschau – Mosaikor": the contact sheet page by page, exactly as it
// will print, before anything is sent; printed from there with the same settings.

#include "job/settings/JobSettings.h"
#include "job/settings/JobTools.h"
#include "job/settings/SettingsFile.h"
#include "ui/preview/PreviewPageView.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class TPreviewFolder;
class TPreviewPages;
class TPreviewRenderer;

/**
 * A window of its own over the main window (Parent), resizable, that renders the sheet of the
 * settings it is shown for in the background and shows its pages as they come: the first as
 * soon as Ghostscript has it. The page is fitted into the window ("Ganze Seite",
 * "Seitenbreite") or shown at 100 %; Bild auf/Bild ab, Pos1/Ende and the buttons turn the pages.
 * "Drucken" hands exactly the settings shown to Print; F5 renders again with what
 * CurrentSettings gives then; Escape closes. The pages live in a private temporary folder that
 * is removed when the window closes.
 *
 *     auto* preview = new TPreviewForm(this, tools, [this] { return CurrentJobSettings(); },
 *         [this](const JobSettings& s) { return PrintJob(s); });
 *     preview->ShowPreview(CurrentJobSettings());
 */
class TPreviewForm : public QWidget
{
    Q_OBJECT

public:
    using TSettingsSource = std::function<JobSettings()>;
    // Starts the job of the settings given; false when it cannot start now (a job runs).
    using TPrintAction = std::function<bool(const JobSettings&)>;

    // Its jobs run with Tools.
    TPreviewForm(QWidget* Parent, const TJobTools& Tools, TSettingsSource CurrentSettings,
        TPrintAction Print);
    ~TPreviewForm() override;

    // Shows the window (raised, at its remembered place the first time) and renders Settings.
    void ShowPreview(const JobSettings& Settings);
    // Renders again with CurrentSettings (F5), staying on the page shown where it still exists.
    void Refresh();
    // Hands the settings shown to Print ("Drucken"); the status line says that the sheet is
    // being printed, or why it cannot start.
    void Print();
    // The result of the job that ended ("12 Dateien verarbeitet", "Abgebrochen"): shown in the
    // status line when this window's "Drucken" started it, so the window tells how it went.
    void PrintEnded(const QString& Result);

    // Page Index (0 is the first) once it is there; a page still to come is shown as soon as
    // it arrives.
    void GoToPage(int Index);
    int PageIndex() const { return FCurrent; }
    // The pages there so far.
    int PageCount() const;
    bool IsRendering() const;
    // The settings whose pages are shown.
    const JobSettings& ShownSettings() const { return FShown; }
    // The folder of the pages; empty while the window is closed.
    QString FolderPath() const;
    // The dots per inch the pages are rendered at: the screen's times its scale factor.
    int Resolution() const;
    // The page store, for looking at what is held; null while the window is closed.
    TPreviewPages* Pages() const { return FPages.get(); }

    // Where the window goes when it is first shown, as the settings file keeps it; a width of
    // 0 gives a default place. Placement is where it is now, or where it was when it closed.
    void SetPlacement(const TPreviewPlacement& Placement);
    TPreviewPlacement Placement() const;

    QToolButton* ErsteBtn = nullptr;
    QToolButton* ZurueckBtn = nullptr;
    QLabel* SeiteLabel = nullptr;
    QToolButton* WeiterBtn = nullptr;
    QToolButton* LetzteBtn = nullptr;
    QToolButton* GanzeSeiteBtn = nullptr;
    QToolButton* SeitenbreiteBtn = nullptr;
    QToolButton* OriginalBtn = nullptr;
    QPushButton* DruckBtn = nullptr;
    QPushButton* SchliessenBtn = nullptr;
    TPreviewPageView* PageView = nullptr;
    QLabel* StatusLabel = nullptr;

Q_SIGNALS:
    // More pages are there.
    void PagesChanged(int Count);
    // The rendering ended, with every page or by a failure.
    void RenderingEnded();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateControls();
    void CreateShortcuts();
    void StartRendering(const JobSettings& Settings);
    void StopRendering();
    void PagesArrived(int Count);
    void RenderingFinished(bool Failed, const QString& Result);
    void ShowCurrentPage();
    void ShowNavigation();
    void PlaceWindow();

    TSettingsSource FCurrentSettings;
    TPrintAction FPrint;
    bool FPrinting = false; // "Drucken" started a job that has not ended yet
    JobSettings FShown;
    std::unique_ptr<TPreviewRenderer> FRenderer;
    std::unique_ptr<TPreviewPages> FPages;
    std::unique_ptr<TPreviewFolder> FFolder;
    int FCurrent = 0; // the page shown
    int FWanted = 0; // the page asked for; shown once it is there
    TPreviewPlacement FPlacement;
    bool FPlaced = false;
};
