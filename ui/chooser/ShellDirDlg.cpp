#include "ui/chooser/ShellDirDlg.h"

#include "lib/GgtDummy.h"
#include "lib/IniFile.h"
#include "lib/PathTexts.h"
#include "lib/SafeFormat.h"
#include "lib/ShellHelpers.h"
#include "lib/widgets/DialogIcons.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/MosaikorApplication.h"
#include "platform/Links.h"
#include "platform/PathProbe.h"
#include "platform/Volumes.h"
#include "ui/chooser/DirComboBox.h"
#include "ui/chooser/DirectoryCheck.h"
#include "ui/chooser/ShellListView.h"
#include "ui/chooser/ShellTreeModel.h"
#include "ui/chooser/ShellTreeView.h"
#include "ui/dialogs/MessageDialogs.h"
#include "ui/dialogs/SelectDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Dialogs = QStringLiteral("dialogs");

// The design of the form in pixels.
constexpr int DesignClientWidth = 801;
constexpr int DesignClientHeight = 406;
constexpr int RootPanelWidth = 96;
constexpr int BottomPanelHeight = 91;
constexpr int HistoryReadLimit = 15;
// How long typing pauses before the typed path is checked.
constexpr int PathCheckDelayMs = 150;

QString T(const QString& Text) { return TranslateDomainText(Dialogs, Text); }

std::string S(const QString& Text) { return Text.toStdString(); }
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Where the dialog opens when the folder asked for is none: the documents, else the working
// directory.
QString DocumentsFolder()
{
    const QString documents = Q(GetShellFolderPath(CSIDL_PERSONAL));
    return documents.isEmpty() ? QDir::currentPath() : documents;
}

QIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback)
{
    return QIcon::fromTheme(QLatin1String(Name), QApplication::style()->standardIcon(Fallback));
}

QToolButton* MakeRootButton(
    QWidget* Parent, const char* Name, const QString& Caption, const QIcon& Icon)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    // A caption that would reach the button's edges ("Eigene Dokumente" in the dialog font)
    // goes onto two lines at its blank; its name stays the caption.
    constexpr int Width = 94;
    constexpr int Room = Width - 12;
    QString shown = Caption;
    if (button->fontMetrics().horizontalAdvance(Caption) > Room && Caption.contains(u' '))
        shown.replace(Caption.lastIndexOf(u' '), 1, u'\n');
    button->setText(shown);
    button->setAccessibleName(Caption);
    // Themes without these pictures give small ones from the style: shown at the size of the
    // others all the same.
    QPixmap picture = Icon.pixmap(32, 32);
    if (!picture.isNull() && picture.width() < 32)
        picture = picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(Width, 71);
    return button;
}

QToolButton* MakeSmallButton(
    QWidget* Parent, const char* Name, const QString& Hint, const QIcon& Icon)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setToolTip(Hint);
    button->setIcon(Icon);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFixedSize(21, 21);
    return button;
}

} // namespace

TShellDirDialog::TShellDirDialog(QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("ShellDirDialog"));
    setWindowTitle(QStringLiteral("Verzeichnis auswählen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    CreateControls();
    resize(DesignClientWidth, DesignClientHeight);
    FPathCheck = new QTimer(this);
    FPathCheck->setSingleShot(true);
    FPathCheck->setInterval(PathCheckDelayMs);
    // A file system that does not answer in time keeps OK off only until it answers; the
    // other checks give up, and the dialog goes on as with no directory.
    FTypedCheck = new TDirectoryCheck(TDirectoryCheck::TPatience::Waits, this);
    FOpenCheck = new TDirectoryCheck(TDirectoryCheck::TPatience::GivesUp, this);
    FFileViewCheck = new TDirectoryCheck(TDirectoryCheck::TPatience::GivesUp, this);
    FHomeCheck = new TDirectoryCheck(TDirectoryCheck::TPatience::GivesUp, this);
    connect(FPathCheck, &QTimer::timeout, this, [this] {
        const QString text = cbxSelectedDir->currentText();
        if (text.isEmpty())
            return;
        FTypedCheck->Ask(text, [this, text](std::optional<bool> IsDirectory) {
            // An answer for a path the box no longer holds is stale.
            if (cbxSelectedDir->currentText() == text)
                btbOK->setEnabled(IsDirectory.value_or(false));
        });
    });

    TranslateFormTexts(this, Dialogs);
    FDefaultDir.clear();
    FIniName.clear();
    FIniSection.clear();
    CentreOnScreen();
    // The network root lists the mounted network file systems; without any there is nothing
    // to browse.
    FNetworkAvailable = !NetworkVolumes(ReadMountTable()).empty();
    spbNetwork->setVisible(FNetworkAvailable);
}

TShellDirDialog::~TShellDirDialog() = default;

void TShellDirDialog::CreateControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter);

    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->setMinimumWidth(1);
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* upper = new QHBoxLayout;
    upper->setSpacing(0);
    left->addLayout(upper, 1);

    CreateRootButtons();
    upper->addWidget(panRoot);
    ShellTreeView = new TShellTreeView(PanelLeft);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    upper->addWidget(ShellTreeView, 1);
    CreateBottomPanel();
    left->addWidget(Panel1);

    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelRight->setMinimumWidth(1);
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    ShellListView = new TShellListView(PanelRight);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    right->addWidget(ShellListView);

    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelRight);
    // When the dialog is resized the file list keeps its width and the tree takes the rest.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({ FDirWidth, FFileWidth });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { FormResize(); });

    CreatePopupMenu();
    CreateShortcuts();
    connect(
        ShellTreeView, &TShellTreeView::SelectionChanged, this, [this] { ShellTreeViewChange(); });
    // The panes' widths also change without a move of the splitter (the file list switched on
    // where there is little room): the columns follow the list itself.
    ShellListView->installEventFilter(this);
}

void TShellDirDialog::CreateShortcuts()
{
    // Keys of the dialog's own window: a menu or another dialog on top keeps its keys.
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (ShellTreeView->Selected())
            itmUpdateClick();
    });
    // Enter closes with OK whatever the state of the OK button. The editor of a file name keeps
    // Enter for itself (TShellListView), so that Enter there ends the renaming, not the dialog.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] { EnterPressed(); });
    }
}

void TShellDirDialog::CreateRootButtons()
{
    panRoot = new QFrame(PanelLeft);
    panRoot->setObjectName(QStringLiteral("panRoot"));
    panRoot->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panRoot->setFixedWidth(RootPanelWidth);
    panRoot->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panRoot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QFileIconProvider icons;
    spbDesktop = MakeRootButton(panRoot, "spbDesktop", QStringLiteral("Desktop"),
        ThemeIcon("user-desktop", QStyle::SP_DesktopIcon));
    spbMyFiles = MakeRootButton(panRoot, "spbMyFiles", QStringLiteral("Eigene Dokumente"),
        ThemeIcon("folder-documents", QStyle::SP_DirHomeIcon));
    spbComputer = MakeRootButton(panRoot, "spbComputer", QStringLiteral("Computer"),
        icons.icon(QFileIconProvider::Computer));
    spbNetwork = MakeRootButton(
        panRoot, "spbNetwork", QStringLiteral("Netzwerk"), icons.icon(QFileIconProvider::Network));
    for (QToolButton* button : { spbDesktop, spbMyFiles, spbComputer, spbNetwork })
        column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(spbDesktop, &QToolButton::clicked, this, [this] { spbDesktopClick(); });
    connect(spbMyFiles, &QToolButton::clicked, this, [this] { spbMyFilesClick(); });
    connect(spbComputer, &QToolButton::clicked, this, [this] { spbComputerClick(); });
    connect(spbNetwork, &QToolButton::clicked, this, [this] { spbNetworkClick(); });
}

void TShellDirDialog::CreateBottomPanel()
{
    Panel1 = new QWidget(PanelLeft);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(BottomPanelHeight);
    auto* rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(6, 5, 6, 5);
    rows->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    Label1 = new QLabel(QStringLiteral("Verzeichnis:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    spbHome = MakeSmallButton(Panel1, "spbHome", QStringLiteral("Standardverzeichnis"),
        ThemeIcon("go-home", QStyle::SP_DirHomeIcon));
    spbUp = MakeSmallButton(Panel1, "spbUp", QStringLiteral("Eine Ebene nach oben"),
        ThemeIcon("go-up", QStyle::SP_FileDialogToParent));
    spbNew = MakeSmallButton(Panel1, "spbNew", QStringLiteral("Neues Verzeichnis erstellen"),
        ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    cbxFiles = new QCheckBox(QStringLiteral("Dateien anzeigen"), Panel1);
    cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(spbHome);
    top->addWidget(spbUp);
    top->addWidget(spbNew);
    top->addSpacing(6);
    top->addWidget(cbxFiles);
    rows->addLayout(top);

    cbxSelectedDir = new TDirComboBox(Panel1);
    cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
    Label1->setBuddy(cbxSelectedDir);
    rows->addWidget(cbxSelectedDir);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    btbOK = new QPushButton(OkButtonIcon(), QStringLiteral("OK"), Panel1);
    btbOK->setObjectName(QStringLiteral("btbOK"));
    btbOK->setFixedSize(71, 31);
    btbOK->setDefault(true);
    btbCancel = new QPushButton(CancelButtonIcon(), QStringLiteral("Abbrechen"), Panel1);
    btbCancel->setObjectName(QStringLiteral("btbCancel"));
    btbCancel->setFixedSize(101, 31);
    btbCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btbOK);
    buttons->addWidget(btbCancel);
    rows->addLayout(buttons);

    connect(spbHome, &QToolButton::clicked, this, [this] { spbHomeClick(); });
    connect(spbUp, &QToolButton::clicked, this, [this] { spbUpClick(); });
    connect(spbNew, &QToolButton::clicked, this, [this] { spbNewClick(); });
    connect(cbxFiles, &QCheckBox::toggled, this, [this] { cbxFilesClick(); });
    connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this,
        [this] { cbxSelectedDirChange(); });
    connect(cbxSelectedDir, &QComboBox::activated, this,
        [this](int Index) { cbxSelectedDirCloseUp(Index); });
    connect(btbOK, &QPushButton::clicked, this, [this] { btbOKClick(); });
    connect(btbCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TShellDirDialog::CreatePopupMenu()
{
    PopupMenu = new QMenu(ShellTreeView);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    itmCreate = PopupMenu->addAction(T(QStringLiteral("Verzeichnis erstellen")));
    itmDelete = PopupMenu->addAction(T(QStringLiteral("Verzeichnis löschen")));
    PopupMenu->addSeparator();
    itmUpdate = PopupMenu->addAction(T(QStringLiteral("Aktualisieren")));
    cancel1 = PopupMenu->addAction(T(QStringLiteral("Abbrechen")));
    connect(itmCreate, &QAction::triggered, this, [this] { spbNewClick(); });
    connect(itmDelete, &QAction::triggered, this, [this] { itmDeleteClick(); });
    connect(itmUpdate, &QAction::triggered, this, [this] { itmUpdateClick(); });
    connect(ShellTreeView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PopupMenuPopup(Position); });
}

void TShellDirDialog::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TShellDirDialog::ResetPosition() { move(50, 50); }

bool TShellDirDialog::Execute(const QString& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
    const QString& HomeDir, QString& Dir)
{
    setWindowTitle(ATitle);
    FDefaultDir = HomeDir;

    ShellTreeView->SetShowHidden(Hidden);
    ShellTreeView->SetZipAsFolders(!ZipAsFiles);

    QString start = Dir;
    if (Dir.startsWith(QLatin1String("//")) && !FNetworkAvailable) {
        ErrorDialog(TranslateText(QStringLiteral(
            "Das Durchsuchen der Netzwerkumgebung wird von diesem System nicht unterstützt!")));
        start = HomeDir;
    }

    ShellListView->SetShowHidden(Hidden);
    ShellListView->SetZipAsFiles(ZipAsFiles);

    cbxFiles->setVisible(FileView);
    const bool files = FileView && cbxFiles->isChecked();
    LayOutFileView(files);
    // Until its check answers the box shows the path being opened, and OK waits for it.
    const QString opening = start.isEmpty() ? FDefaultDir : start;
    if (!opening.isEmpty())
        cbxSelectedDir->setEditText(opening);
    btbOK->setEnabled(false);
    OpenDirectory(start, [this, files] {
        cbxSelectedDir->setEditText(ShellTreeView->Path());
        FollowFileView(files);
    });

    const bool ok = exec() == QDialog::Accepted;
    if (ok)
        Dir = Q(AddPathDelimiter(S(cbxSelectedDir->currentText())));
    return ok;
}

void TShellDirDialog::OpenDirectory(const QString& Dir, std::function<void()> Opened)
{
    QString d = Dir.isEmpty() ? FDefaultDir : Dir;
    QString root = rfMyComputer;
    if (d.startsWith(QLatin1String("//"))) {
        // A share as mount.cifs names it: its mounted folder, if it is mounted.
        const std::optional<std::string> local =
            LocalPathOfShare(S(d), NetworkVolumes(ReadMountTable()));
        d = local ? Q(*local) : QString();
        root = rfNetwork;
    }
    if (d.isEmpty()) {
        FOpenCheck->Drop();
        OpenFolder(rfMyComputer, DocumentsFolder());
        if (Opened)
            Opened();
        return;
    }
    // A file system that does not answer in time counts as no directory, as one that is gone.
    FOpenCheck->Ask(d, [this, d, root, Opened](std::optional<bool> IsDirectory) {
        if (IsDirectory.value_or(false))
            OpenFolder(root, d);
        else
            OpenFolder(rfMyComputer, DocumentsFolder());
        if (Opened)
            Opened();
    });
}

void TShellDirDialog::OpenFolder(const QString& Root, const QString& Folder)
{
    ShellTreeView->SetRoot(Root);
    // The path is selected as soon as the folders on its way have been read; the node is
    // then opened one level.
    ShellTreeView->SetPath(Folder, true);
}

void TShellDirDialog::SetFileView(bool Show)
{
    LayOutFileView(Show);
    FollowFileView(Show);
}

void TShellDirDialog::FollowFileView(bool Show)
{
    // The tree goes to the path of the box once its check says it is a directory; the box then
    // shows the tree's path, and OK follows whether that is one.
    const QString text = cbxSelectedDir->currentText();
    FFileViewCheck->Ask(text, [this, Show, text](std::optional<bool> IsDirectory) {
        const bool isDirectory = !text.isEmpty() && IsDirectory.value_or(false);
        if (Show && isDirectory)
            ShellTreeView->SetPath(text);
        cbxSelectedDir->setEditText(ShellTreeView->Path());
        const QString shown = cbxSelectedDir->currentText();
        if (shown == text) {
            btbOK->setEnabled(isDirectory);
            return;
        }
        FFileViewCheck->Ask(shown, [this, shown](std::optional<bool> ShownIsDirectory) {
            if (cbxSelectedDir->currentText() == shown)
                btbOK->setEnabled(!shown.isEmpty() && ShownIsDirectory.value_or(false));
        });
    });
}

void TShellDirDialog::LayOutFileView(bool Show)
{
    int width = 0;
    if (Show) {
        width = FDirWidth + Splitter->handleWidth() + FFileWidth;
        PanelRight->show();
        ShellTreeView->SetListView(ShellListView);
    } else {
        if (PanelRight->isVisibleTo(this) && isVisible()) {
            FDirWidth = PanelLeft->width();
            FFileWidth = PanelRight->width();
        }
        width = FDirWidth;
        PanelRight->hide();
        ShellTreeView->SetListView(nullptr);
    }
    // The splitter shares the new width out before it shows the pane's handle; the panes keep
    // the widths they had.
    const int dirWidth = FDirWidth;
    const int fileWidth = FFileWidth;
    // On a monitor too small for the width the dialog stays inside the work area, and both
    // panes give up a share in their proportion.
    const QSize fitted =
        FitSizeIntoWorkArea(this, WorkAreaAt(frameGeometry().topLeft()), QSize(width, height()));
    resize(fitted);
    if (isVisible())
        FitFormIntoWorkArea(this);
    FDirWidth = dirWidth;
    FFileWidth = fileWidth;
    if (Show) {
        const int panes = FDirWidth + FFileWidth;
        const int room = std::min(panes, fitted.width() - Splitter->handleWidth());
        const int dirShare = panes > 0 ? FDirWidth * room / panes : 0;
        Splitter->setSizes({ dirShare, room - dirShare });
    }
}

void TShellDirDialog::cbxFilesClick()
{
    // Setting the check box while restoring settings does not switch the pane.
    if (isVisible())
        SetFileView(cbxFiles->isChecked());
}

void TShellDirDialog::ShellTreeViewChange()
{
    // Only while the dialog is shown: a selection that lands while a message is on top of it
    // counts as well.
    if (!isVisible())
        return;
    const TShellNode* folder = ShellTreeView->Selected();
    btbOK->setEnabled(folder && folder->IsFileSystem());
    if (!folder)
        return;
    QString text = folder->Path();
    if (folder->IsLink()) {
        // A folder shortcut is a symbolic link: the box shows where it leads.
        const std::optional<std::string> target = SymbolicLinkTarget(S(text));
        text = target ? Q(*target) : QString();
    }
    cbxSelectedDir->setEditText(text);
}

void TShellDirDialog::SetPathQuestion(TPathProbe::TQuestion Question)
{
    for (TDirectoryCheck* check : { FTypedCheck, FOpenCheck, FFileViewCheck, FHomeCheck })
        check->SetQuestion(Question);
    ShellTreeView->ShellModel()->SetPathQuestion(std::move(Question));
}

bool TShellDirDialog::Checking() const
{
    return FOpenCheck->Pending() || FFileViewCheck->Pending() || FHomeCheck->Pending();
}

void TShellDirDialog::cbxSelectedDirChange()
{
    // Until the answer comes the path counts as no directory, as one on a file system that
    // does not answer.
    btbOK->setEnabled(false);
    FPathCheck->start();
}

void TShellDirDialog::cbxSelectedDirCloseUp(int Index)
{
    if (Index < 0)
        return;
    cbxSelectedDirChange();
    OpenDirectory(cbxSelectedDir->itemText(Index));
}

void TShellDirDialog::spbDesktopClick() { ShellTreeView->SetRoot(rfDesktop); }
void TShellDirDialog::spbMyFilesClick() { ShellTreeView->SetRoot(rfPersonal); }
void TShellDirDialog::spbComputerClick() { ShellTreeView->SetRoot(rfMyComputer); }
void TShellDirDialog::spbNetworkClick() { ShellTreeView->SetRoot(rfNetwork); }

void TShellDirDialog::spbUpClick()
{
    const TShellNode* node = ShellTreeView->Selected();
    if (node) {
        const TShellNode* parent = node->Parent();
        if (!parent)
            ShellTreeView->SetRoot(rfMyComputer);
        else if (parent->Level() > 0)
            ShellTreeView->SetPath(parent->Path());
    }
    ShellTreeView->MakeSelectedVisible();
    ShellTreeView->setFocus();
}

void TShellDirDialog::spbHomeClick()
{
    const QString home = FDefaultDir;
    // A home on a file system that does not answer in time is not found.
    FHomeCheck->Ask(home, [this, home](std::optional<bool> IsDirectory) {
        // The home directory must be one that can be entered.
        if (!home.isEmpty() && IsDirectory.value_or(false) && QFileInfo(home).isExecutable()) {
            if (ShellTreeView->Root().compare(rfNetwork, Qt::CaseInsensitive) == 0
                || QDir::cleanPath(home) == QLatin1String("/")) {
                ShellTreeView->SetRoot(home);
            } else {
                ShellTreeView->SetRoot(rfMyComputer);
                ShellTreeView->SetPath(home);
                ShellTreeView->MakeSelectedVisible();
            }
        } else {
            ErrorDialog(Q(SafeFormat(
                S(T(QStringLiteral("Verzeichnis nicht gefunden:\r\n%s!"))), { S(home) })));
            ForgetDir(home);
        }
        ShellTreeView->setFocus();
    });
}

void TShellDirDialog::btbOKClick()
{
    RememberDir(cbxSelectedDir->currentText());
    accept();
}

void TShellDirDialog::RememberDir(const QString& Dir)
{
    for (int i = 0; i < cbxSelectedDir->count(); ++i)
        if (cbxSelectedDir->itemText(i).compare(Dir, Qt::CaseInsensitive) == 0)
            return;
    cbxSelectedDir->addItem(Dir);
}

void TShellDirDialog::ForgetDir(const QString& Dir)
{
    for (int i = 0; i < cbxSelectedDir->count(); ++i)
        if (cbxSelectedDir->itemText(i).compare(Dir, Qt::CaseInsensitive) == 0) {
            cbxSelectedDir->removeItem(i);
            break;
        }
    if (cbxSelectedDir->count() > 0) {
        cbxSelectedDir->setCurrentIndex(0);
        cbxSelectedDir->setEditText(cbxSelectedDir->itemText(0));
    } else {
        cbxSelectedDir->setEditText(QString());
    }
}

void TShellDirDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous())
        FormShow();
}

void TShellDirDialog::FormShow()
{
    FitFormIntoWorkArea(this);
    spbHome->setVisible(!FDefaultDir.isEmpty());
    spbHome->setToolTip(T(QStringLiteral("Standard: ")) + FDefaultDir);
    cbxSelectedDir->SetSimple(cbxSelectedDir->count() == 0);
    // A path still being checked is selected once its answer comes.
    if (!FOpenCheck->Pending())
        ShellTreeView->SetPath(cbxSelectedDir->currentText());
}

bool TShellDirDialog::event(QEvent* Event)
{
    const bool result = QDialog::event(Event);
    if (Event->type() == QEvent::WindowActivate)
        FormActivate();
    return result;
}

void TShellDirDialog::FormActivate()
{
    ShellTreeView->MakeSelectedVisible();
    ShellTreeView->setFocus();
}

void TShellDirDialog::done(int Result)
{
    // A closed dialog acts on no answer that comes later.
    FPathCheck->stop();
    for (TDirectoryCheck* check : { FTypedCheck, FOpenCheck, FFileViewCheck, FHomeCheck })
        check->Drop();
    QDialog::done(Result);
    // Each close keeps the history, position and sizes of that moment; destroying the dialog
    // writes nothing.
    SaveToIni();
}

void TShellDirDialog::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    FormResize();
}

void TShellDirDialog::FormResize()
{
    if (isVisible()) {
        FDirWidth = PanelLeft->width();
        if (PanelRight->isVisible())
            FFileWidth = PanelRight->width();
    }
    // The list's width less the three fixed columns goes to the names; a list narrower than
    // that still shows a few letters of each name.
    const int names = std::max(ShellListView->WidthInX() - 48, 8);
    ShellListView->SetColumnWidthsInX(names, 12, 15, 17);
}

bool TShellDirDialog::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize && Watched == ShellListView)
        FormResize();
    return QDialog::eventFilter(Watched, Event);
}

void TShellDirDialog::EnterPressed()
{
    // An enabled OK button is pressed, as a default button is, and keeps the directory in the
    // history; a disabled one is not, and the dialog closes with OK all the same.
    if (btbOK->isEnabled())
        btbOK->click();
    else
        done(QDialog::Accepted);
}

void TShellDirDialog::PopupMenuPopup(const QPoint& Position)
{
    // Opening the menu shows the folders as they are now.
    itmUpdateClick();
    PopupMenu->exec(ShellTreeView->viewport()->mapToGlobal(Position));
}

void TShellDirDialog::itmUpdateClick() { ShellTreeView->RefreshSelected(); }

void TShellDirDialog::spbNewClick()
{
    const QString path = ShellTreeView->Path();
    QInputDialog input(this);
    input.setWindowTitle(path);
    input.setLabelText(T(QStringLiteral("Neues Unterverzeichnis:")));
    // The dialog makes its buttons when it is laid out; they get the glyphs of every other
    // dialog of the program, not the style's (which shows none or others).
    input.minimumSizeHint();
    if (auto* buttons = input.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setIcon(OkButtonIcon());
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setIcon(CancelButtonIcon());
    }
    const bool confirmed = input.exec() == QDialog::Accepted;
    const QString name = input.textValue();
    if (confirmed) {
        const QString created = Q(AddPathDelimiter(S(path))) + name;
        // A virtual node has no folder to create anything in: a name alone would land in the
        // process's working directory.
        if (!path.isEmpty() && QDir().mkpath(created)) {
            ShellTreeView->SetRoot(rfMyComputer);
            ShellTreeView->SetPath(created);
            ShellTreeView->MakeSelectedVisible();
        } else {
            ErrorDialog(Q(SafeFormat(
                S(T(QStringLiteral("Verzeichnis:\r\n%s\r\nkonnte nicht erstellt werden!"))),
                { S(created) })));
        }
    }
    ShellTreeView->setFocus();
}

void TShellDirDialog::itmDeleteClick()
{
    const QString dir = ShellTreeView->Path();
    const int choice = ShowSelectDialog(T(QStringLiteral("Verzeichnis löschen")),
        Q(SafeFormat(S(T(QStringLiteral("Lösche \"%s\""))), { S(dir) })), mtConfirmation, fsBold,
        { T(QStringLiteral("Endgültig")), T(QStringLiteral("In Papierkorb")) }, QString(), 0, -1,
        QString());
    if (choice < 0)
        return;
    spbUpClick();
    bool failed = false;
    // Why a delete is refused before it starts; the user is told.
    QString reason;
    const QString clean = dir.isEmpty() ? dir : QDir::cleanPath(dir);
    // The file system's root and the home folder are never deleted whole.
    if (clean == QLatin1String("/"))
        reason = T(QStringLiteral("Das Wurzelverzeichnis wird nicht gelöscht."));
    else if (clean == QDir::cleanPath(QDir::homePath()))
        reason = T(QStringLiteral("Der persönliche Ordner wird nicht gelöscht."));
    if (!reason.isEmpty()) {
        failed = true;
    } else if (choice == 0) {
        int dirs = 0;
        int files = 0;
        int failures = 0;
        DeleteDirTree(S(dir), std::string(), true, dirs, files, failures);
        if (failures > 0)
            failed = true;
        else
            InfoDialog(
                Q(SafeFormat(S(T(QStringLiteral("%u Verzeichnisse mit %u Dateien gelöscht!"))),
                    { static_cast<unsigned>(dirs), static_cast<unsigned>(files) })));
    } else if (choice == 1) {
        if (ShellDeleteDir(S(dir), true, false) == ShellOk)
            InfoDialog(Q(SafeFormat(
                S(T(QStringLiteral("%s wurde in den Papierkorb verschoben!"))), { S(dir) })));
        else
            failed = true;
    }
    if (failed) {
        QString message = Q(SafeFormat(
            S(T(QStringLiteral("Fehler beim Löschen des Verzeichnisses:\r\n%s!"))), { S(dir) }));
        if (!reason.isEmpty())
            message += QStringLiteral("\r\n") + reason;
        ErrorDialog(message);
    }
    itmUpdateClick();
}

void TShellDirDialog::LoadFromIni(const QString& IniName, const QString& Section)
{
    FIniName = IniName;
    FIniSection = Section;
    cbxSelectedDir->clear();
    if (!QFileInfo::exists(IniName) || Section.isEmpty())
        return;
    const TIniFile ini(S(IniName));
    const std::string section = S(Section);
    for (int i = 0; i < HistoryReadLimit; ++i) {
        const std::string value = ini.ReadString(section, "History" + std::to_string(i), "");
        if (!value.empty())
            cbxSelectedDir->addItem(Q(value));
    }
    const int top = ini.ReadInteger(section, "Top", 0);
    const int left = ini.ReadInteger(section, "Left", x());
    const int height = ini.ReadInteger(section, "Height", this->height());
    FDirWidth = ini.ReadInteger(section, "DirWidth", FDirWidth);
    FFileWidth = ini.ReadInteger(section, "FileWidth", FFileWidth);
    move(left, top);
    resize(width(), height);
    Splitter->setSizes({ FDirWidth, FFileWidth });
    cbxFiles->setChecked(ini.ReadBool(section, "Fileview", false));
    if (y() == 0)
        CentreOnScreen();
}

void TShellDirDialog::SaveToIni() const
{
    if (FIniName.isEmpty() || FIniSection.isEmpty())
        return;
    const std::string section = S(FIniSection);
    // The whole section in one rewrite of the file: a file that cannot be written keeps its
    // old section instead of losing it half way, and the user learns that the history is
    // not kept, as the main window tells it for its own settings.
    TIniFile ini(S(FIniName));
    ini.EraseSection(section);
    for (int i = 0; i < cbxSelectedDir->count(); ++i)
        ini.WriteString(section, "History" + std::to_string(i), S(cbxSelectedDir->itemText(i)));
    ini.WriteInteger(section, "Top", y());
    ini.WriteInteger(section, "Left", x());
    ini.WriteInteger(section, "Height", height());
    ini.WriteInteger(section, "DirWidth", FDirWidth);
    ini.WriteInteger(section, "FileWidth", FFileWidth);
    ini.WriteBool(section, "Fileview", cbxFiles->isChecked());
    try {
        ini.UpdateFile();
    } catch (const EIniWriteError& error) {
        TMosaikorApplication::ShowException(error);
    }
}
