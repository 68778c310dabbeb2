#pragma once

// The program's one window: every setting of a contact sheet, partly in its controls and
// partly in fields of its own, read from the settings file when it is made and written back
// when it closes. "Drucken" hands the settings to the job, which runs on a thread of its
// own; meanwhile the settings are locked, "Drucken" reads "Abbrechen", and Escape or closing
// the window stops the job.

#include "job/settings/JobSettings.h"
#include "job/settings/JobTools.h"
#include "job/settings/SettingsFile.h"
#include "job/targets/OutputTarget.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QToolButton;
class TJobRunner;
class TPrinterAssignDialog;
class TPreviewForm;
class TRadioGroup;

class THauptForm : public QDialog
{
    Q_OBJECT

public:
    // Makes the window and reads the settings file into it (FormCreate). Its jobs and its
    // preview run with Tools.
    explicit THauptForm(const TJobTools& Tools, QWidget* Parent = nullptr);
    // Stops a running job and waits for it; writes nothing and shows nothing.
    ~THauptForm() override;

    // The job that "Drucken" would start now.
    JobSettings CurrentJobSettings() const;
    // Starts Settings through the window's job runner, as "Drucken" does, with the window
    // locked while it runs. False, and nothing started, while a job runs.
    bool PrintJob(const JobSettings& Settings);
    bool JobRunning() const;
    TJobRunner* JobRunner() const { return FRunner.get(); }

    // The files a file manager hands over ("mosaikor FILE..."): the directory of the first
    // becomes the directory, the names go into the file box, as if picked with the file
    // button. A name outside that directory goes in with its full path.
    void OpenFiles(const QStringList& Files);

    // The texts of the status bar's two panels.
    QString StatusText(int Panel) const;

    // The fields of the window (the settings that have no control of their own).
    std::string ArbPfad; // the documents folder; empty when there is none
    std::string PrgName;
    std::string IniName;
    int PrtNr = 3; // 0 the file of PrtFileEdit, 1..4 LPT1..LPT4
    TFRect Rand { 0.5, 0.5, 0.5, 0.5 };
    TFPoint PapSize { 21.0, 29.6 };
    double TopPos = 0.0;
    double Distance = 1.0;
    bool Querformat = false;
    TPSFont TextFont;
    TPortDevices Ports; // the devices behind LPT1..LPT4 ("Ports" of the settings file)
    // Ghostscript processes for PDF, PNG and the preview ("GhostscriptJobs"); 0 one per core.
    int GhostscriptJobs = 0;

    // The controls. The settings' own lie in SettingsPanel, a plain widget at the window's
    // origin, so that their places in the window are their places in it; a running job locks
    // it as a whole. The labels, "Drucken", the about and "Ende" buttons and the status bar
    // lie in the window itself and stay usable.
    QWidget* SettingsPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* VerzEdit = nullptr;
    QToolButton* VerzWahlBtn = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* FileEdit = nullptr;
    QToolButton* FileBtn = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QSpinBox* ThumbsEdit = nullptr;
    QComboBox* LayoutCB = nullptr;
    QToolButton* VorschauBtn = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* KopEdit = nullptr;
    TRadioGroup* DuplexRG = nullptr;
    QPushButton* DruckBtn = nullptr;
    TRadioGroup* PrinterRG = nullptr;
    QRadioButton* Lpt1Item = nullptr;
    QRadioButton* Lpt2Item = nullptr;
    QRadioButton* DateiItem = nullptr;
    QRadioButton* Lpt3Item = nullptr;
    QRadioButton* Lpt4Item = nullptr;
    QLineEdit* PrtFileEdit = nullptr;
    QToolButton* HochBtn = nullptr;
    QToolButton* QuerBtn = nullptr;
    QToolButton* RandBtn = nullptr;
    QToolButton* AbstandBtn = nullptr;
    QToolButton* FontBtn = nullptr;
    QToolButton* InfoBtn = nullptr;
    QPushButton* EndeBtn = nullptr;
    QStatusBar* sbProgress = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QFileDialog* OpenDialog = nullptr;

    // The item index of LayoutCB: -1 once its text was typed over.
    int LayoutIndex() const;

    // The handlers, public so that the window can be driven as a user drives it.
    void DruckBtnClick();
    void PrinterRGClick(int Index);
    void HochBtnClick();
    void QuerBtnClick();
    void InfoBtnClick();
    void EndeBtnClick();
    void VerzWahlBtnClick();
    void FileBtnClick();
    // Opens the preview for the settings of this moment; again while it is open, it renders
    // anew and comes to the front.
    void VorschauBtnClick();
    // The preview window once it has been opened; nullptr before.
    TPreviewForm* Preview() const { return FPreview; }
    void VerzEditChange();
    void VerzEditExit();
    void FileEditExit();
    void RandBtnClick();
    void AbstandBtnClick();
    void FontBtnClick();
    // "Drucker zuordnen…" of a port item's context menu: Port 1..4, the dialog at Position.
    void PortAssignClick(int Port, QPoint Position);

    // The context menu of the port items and its dialog, made when first used.
    QMenu* PortMenu = nullptr;
    TPrinterAssignDialog* PrinterAssignDialog = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateStatusBar();
    void CreateOpenDialog();
    void SetTabOrder();
    void FormCreate();
    void FormShow();
    // Writes the settings file; a failed write is shown in the application's error report.
    // When the window closes, and when the program quits with the window still open.
    void FormClose();
    void ApplySettings(const TWindowSettings& Settings);
    TWindowSettings CollectSettings() const;
    // Text as the settings file keeps it: the bytes it was read as, while the box still shows
    // what they were read as. A name that is not valid UTF-8 (a Latin-1 folder) shows with
    // U+FFFD, and written back so it would name a folder that does not exist.
    std::string Kept(const QString& Text) const;

    void ShowPrinter();
    // Each port item's hint: what stands behind it, when that is not its own device.
    void ShowPortHints();
    void ShowStatus();
    void ShowProgress(const QString& FullPath);
    // Puts Directory into VerzEdit and its history, as a choice of the user.
    void SetDirectory(const QString& Directory);
    void SetFiles(const QString& Names);
    void SetText(QComboBox* Box, const QString& Text);

    void JobStarted();
    void JobFinished();

    TJobTools FTools;
    std::unique_ptr<TJobRunner> FRunner;
    TPreviewForm* FPreview = nullptr; // a window of its own, owned by this one
    TPreviewPlacement FPreviewPlacement; // where the preview goes when it is first opened
    bool FShown = false;
    bool FCloseWhenDone = false;
    QWidget* FFocusBeforeJob = nullptr;
    QString FProgressPrefix; // the queue a running job prints to, before each path shown
    int FMenuPort = 0; // the port whose context menu is open, and where it was asked for
    QPoint FMenuPos;
    std::string FSettingsWarning; // why an existing settings file was not read
    std::vector<std::string> FReadTexts; // the file name and the histories, as read
};

// The main window of the running program, made by main(); nullptr before and after.
extern THauptForm* HauptForm;
