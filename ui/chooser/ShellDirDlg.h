#pragma once

// The directory chooser: a modal dialog in which the user picks a directory from the folder
// tree, optionally with the files of the selected folder beside it. It keeps a history of the
// chosen directories in its directory box, offers the roots Desktop, Documents, Computer and
// Network and a home button, creates and deletes directories, and can keep its history,
// position and sizes in a section of a settings file. Made once and reused: root, selection,
// history, the file-list choice, position and size carry over from one Execute to the next.

#include "platform/PathProbe.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class QWidget;
class TDirComboBox;
class TDirectoryCheck;
class TShellListView;
class TShellTreeView;

class TShellDirDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TShellDirDialog(QWidget* Parent = nullptr);
    ~TShellDirDialog() override;

    /**
     * Shows the dialog modally; true when the user closed it with OK (OK, Enter), and then Dir
     * holds the chosen directory with a trailing "/". On Cancel Dir stays as it was.
     *   ATitle: the caption; Hidden: folders and files whose names begin with "." are shown;
     *   FileView: the check box "Dateien anzeigen" is offered and decides whether the file
     *   list is shown; ZipAsFiles: zip archives are listed among the files (they are never
     *   folders); HomeDir: the home button's directory and the start when Dir is empty (no
     *   home button when empty); Dir: the start directory, a path or a share "//server/share".
     */
    bool Execute(const QString& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
        const QString& HomeDir, QString& Dir);

    // Restores history (at most 15 entries), position, height, panel widths and the file-list
    // choice from Section of the settings file IniName, and saves them there each time the
    // dialog closes, all at once. A file that cannot be written is left as it was and said in
    // the default error report ("In <file> kann nicht geschrieben werden").
    void LoadFromIni(const QString& IniName, const QString& Section);

    // Moves the dialog's top left corner to (50, 50).
    void ResetPosition();

    // The question behind every check of a path (the typed one, the one opened, the file
    // view's, home, the tree's volumes), for tests that need a file system that never answers;
    // the system's stat otherwise.
    void SetPathQuestion(TPathProbe::TQuestion Question);

    // A path's check is out whose answer the dialog is still to act on (opening a path, the
    // file view, home): the window goes on meanwhile.
    bool Checking() const;

    // The controls, by the names their handlers use.
    QWidget* PanelLeft = nullptr;
    QFrame* panRoot = nullptr;
    QToolButton* spbDesktop = nullptr;
    QToolButton* spbMyFiles = nullptr;
    QToolButton* spbComputer = nullptr;
    QToolButton* spbNetwork = nullptr;
    TShellTreeView* ShellTreeView = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbxFiles = nullptr;
    QToolButton* spbHome = nullptr;
    QToolButton* spbUp = nullptr;
    QToolButton* spbNew = nullptr;
    TDirComboBox* cbxSelectedDir = nullptr;
    QPushButton* btbOK = nullptr;
    QPushButton* btbCancel = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PanelRight = nullptr;
    TShellListView* ShellListView = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* itmCreate = nullptr;
    QAction* itmDelete = nullptr;
    QAction* itmUpdate = nullptr;
    QAction* cancel1 = nullptr;

    // The handlers, reachable as the controls reach them.
    void spbUpClick();
    void spbHomeClick();
    void spbDesktopClick();
    void spbMyFilesClick();
    void spbComputerClick();
    void spbNetworkClick();
    void spbNewClick();
    void itmDeleteClick();
    void itmUpdateClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // Every way out (OK, Cancel, Enter, Escape, the title bar's close) ends here.
    void done(int Result) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateRootButtons();
    void CreateBottomPanel();
    void CreatePopupMenu();
    void CreateShortcuts();
    void CentreOnScreen();

    void RememberDir(const QString& Dir);
    void ForgetDir(const QString& Dir);
    void SetFileView(bool Show);
    void LayOutFileView(bool Show);
    void FollowFileView(bool Show);
    // Opens Dir once its check answers (the documents when it is no directory or does not
    // answer in time); Opened runs after that.
    void OpenDirectory(const QString& Dir, std::function<void()> Opened = {});
    void OpenFolder(const QString& Root, const QString& Folder);

    void FormShow();
    void FormActivate();
    void FormResize();
    void EnterPressed();
    void ShellTreeViewChange();
    void cbxFilesClick();
    void cbxSelectedDirChange();
    void cbxSelectedDirCloseUp(int Index);
    void btbOKClick();
    void PopupMenuPopup(const QPoint& Position);
    void SaveToIni() const;

    QString FDefaultDir;
    QString FIniName;
    QString FIniSection;
    bool FNetworkAvailable = false;
    // The widths of the two panes while the dialog is not laid out: the left (tree) panel and
    // the file list pane.
    int FDirWidth = 408;
    int FFileWidth = 390;
    // The typed path is checked once typing pauses, off the window's thread: a file system
    // that does not answer never holds up a key.
    QTimer* FPathCheck = nullptr;
    TDirectoryCheck* FTypedCheck = nullptr;
    // The path being opened, the file view's path and home: each acted on when its answer
    // comes, none waited for.
    TDirectoryCheck* FOpenCheck = nullptr;
    TDirectoryCheck* FFileViewCheck = nullptr;
    TDirectoryCheck* FHomeCheck = nullptr;
};
