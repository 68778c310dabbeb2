#include "ui/main/MosaikorMain.h"

#include "job/pieces/ContentKind.h"
#include "job/settings/SettingsFile.h"
#include "job/targets/PortAssignment.h"
#include "lib/PSNumbers.h"
#include "lib/PathTexts.h"
#include "lib/ShellHelpers.h"
#include "lib/widgets/ComboHistory.h"
#include "lib/widgets/DialogPlacement.h"
#include "lib/widgets/MosaikorApplication.h"
#include "lib/widgets/SpinEdit.h"
#include "ui/chooser/ShellDirDlg.h"
#include "ui/dialogs/InpFloat.h"
#include "ui/dialogs/MessageDialogs.h"
#include "ui/dialogs/PSFontDlg.h"
#include "ui/dialogs/PrinterAssignDlg.h"
#include "ui/dialogs/Randdlg.h"
#include "ui/jobs/JobRunner.h"
#include "ui/main/MainWindowIcons.h"
#include "ui/main/ProgramForms.h"
#include "ui/main/RadioGroup.h"
#include "ui/preview/PreviewForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

THauptForm* HauptForm = nullptr;

namespace {

// The window as designed, in pixels at 96 dpi.
constexpr int ClientWidth = 349;
constexpr int ClientHeight = 311;
constexpr int StatusBarTop = 290;
constexpr int FirstPanelWidth = 80;
constexpr int SecondPanelShortfall = 15;
constexpr int HistoryLines = 15;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The items of the printer group as they are shown (two columns, filled top to bottom) and the
// output target each stands for, as PrtNr numbers it: 0 the file of PrtFileEdit, 1..4 the
// ports LPT1..LPT4.
struct TPrinterItem
{
    const char* Caption;
    const char* Name;
    int Target;
};
constexpr int FileTarget = 0;
constexpr std::array<TPrinterItem, 5> PrinterItems { {
    { " LPT1", "Lpt1Item", 1 },
    { " LPT2", "Lpt2Item", 2 },
    { " Datei:", "DateiItem", FileTarget },
    { " LPT3", "Lpt3Item", 3 },
    { " LPT4", "Lpt4Item", 4 },
} };

// The item of Target. A stored number outside the table chooses none below it and the last
// item above it, as the group does with an index outside its items.
int PrinterItemOf(int Target)
{
    for (std::size_t i = 0; i < PrinterItems.size(); ++i) {
        if (PrinterItems[i].Target == Target)
            return static_cast<int>(i);
    }
    return Target < 0 ? -1 : static_cast<int>(PrinterItems.size()) - 1;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text, int Left, int Top)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->move(Left, Top);
    label->adjustSize();
    return label;
}

QComboBox* MakeHistoryBox(QWidget* Parent, const char* Name, const QRect& Geometry)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    box->setEditable(true);
    box->setMaxVisibleItems(HistoryLines);
    // The list is a history that the window keeps itself; Enter adds nothing, and no
    // completion changes what the user typed.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setGeometry(Geometry);
    return box;
}

QSpinBox* MakeSpinEdit(
    QWidget* Parent, const char* Name, const QRect& Geometry, int Min, int Max, int Value)
{
    auto* edit = new TSpinEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setGeometry(Geometry);
    edit->setRange(Min, Max);
    edit->setValue(Value);
    return edit;
}

// A picture button without text that takes no focus, as the designed speed buttons do.
QToolButton* MakePictureButton(QWidget* Parent, const char* Name, const QRect& Geometry,
    const QIcon& Icon, const QString& Hint, bool Flat)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Geometry);
    button->setIcon(Icon);
    const int picture = std::min(Geometry.width(), Geometry.height()) - 8;
    button->setIconSize(QSize(picture, picture));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(Flat);
    button->setToolTip(Hint);
    return button;
}

QPushButton* MakeBigButton(QWidget* Parent, const char* Name, const QRect& Geometry,
    const QIcon& Icon, const QString& Text)
{
    auto* button = new QPushButton(Icon, Text, Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Geometry);
    button->setIconSize(QSize(22, 22));
    return button;
}

// The folder of a file as the directory box shows it: with its final "/".
QString FolderOf(const QString& File)
{
    return Q(AddPathDelimiter(QFileInfo(File).absolutePath().toStdString()));
}

} // namespace

THauptForm::THauptForm(const TJobTools& Tools, QWidget* Parent)
    : QDialog(Parent)
    , FTools(Tools)
    , FRunner(std::make_unique<TJobRunner>(Tools))
{
    setObjectName(QStringLiteral("HauptForm"));
    // A main window: title bar with system menu, minimise and close, a size that never
    // changes and no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);
    setWindowIcon(MosaikorIcon());

    CreateControls();
    CreateStatusBar();
    CreateOpenDialog();
    SetTabOrder();

    connect(FRunner.get(), &TJobRunner::Started, this, &THauptForm::JobStarted);
    connect(FRunner.get(), &TJobRunner::Finished, this, &THauptForm::JobFinished);
    connect(FRunner.get(), &TJobRunner::Progress, this, &THauptForm::ShowProgress);
    connect(FRunner.get(), &TJobRunner::Result, StatusPanel1, &QLabel::setText);
    connect(FRunner.get(), &TJobRunner::Result, this, [this](const QString& Text) {
        if (FPreview)
            FPreview->PrintEnded(Text);
    });

    FormCreate();
    // A program that quits while the window is still open (asked to by another part of it)
    // keeps its settings all the same; a closed window has written them already.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            FormClose();
    });
}

THauptForm::~THauptForm()
{
    // The job goes first: it may still report to the window. Nothing is written or shown
    // here: the settings were written when the window closed.
    FRunner.reset();
}

void THauptForm::CreateControls()
{
    // Made first, so that the controls made after it directly in the window (the labels and
    // the buttons that stay usable) lie above it.
    SettingsPanel = new QWidget(this);
    SettingsPanel->setObjectName(QStringLiteral("SettingsPanel"));
    SettingsPanel->setGeometry(0, 0, ClientWidth, StatusBarTop);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Verzeichnis:"), 10, 15);
    VerzEdit = MakeHistoryBox(SettingsPanel, "VerzEdit", QRect(80, 10, 226, 21));
    VerzWahlBtn = MakePictureButton(SettingsPanel, "VerzWahlBtn", QRect(315, 10, 24, 24),
        DirectoryButtonIcon(), QStringLiteral("Verzeichnis wählen"), true);

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Dateiname:"), 10, 45);
    FileEdit = MakeHistoryBox(SettingsPanel, "FileEdit", QRect(80, 45, 226, 21));
    FileBtn = MakePictureButton(SettingsPanel, "FileBtn", QRect(315, 45, 24, 24), FileButtonIcon(),
        QStringLiteral("Dateien auswählen"), true);

    GroupBox1 = new QGroupBox(QStringLiteral("Layout"), SettingsPanel);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 75, 176, 61);
    ThumbsEdit = MakeSpinEdit(GroupBox1, "ThumbsEdit", QRect(10, 25, 46, 22), 1, 10, 2);
    LayoutCB = new QComboBox(GroupBox1);
    LayoutCB->setObjectName(QStringLiteral("LayoutCB"));
    LayoutCB->setEditable(true);
    LayoutCB->setInsertPolicy(QComboBox::NoInsert);
    LayoutCB->setCompleter(nullptr);
    LayoutCB->addItems({ QStringLiteral("Reihen"), QStringLiteral("Spalten") });
    LayoutCB->setCurrentIndex(0);
    LayoutCB->setGeometry(60, 25, 106, 21);

    VorschauBtn = MakePictureButton(SettingsPanel, "VorschauBtn", QRect(315, 90, 24, 24),
        PreviewIcon(), QStringLiteral("Vorschau"), true);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Kopien:"), 200, 95);
    KopEdit = MakeSpinEdit(SettingsPanel, "KopEdit", QRect(260, 90, 46, 22), 1, 255, 1);
    // 315,90 stays free for a button beside the copies.

    DuplexRG = new TRadioGroup(QStringLiteral("Duplex"),
        { QStringLiteral(" aus"), QStringLiteral(" ein") }, 2, SettingsPanel);
    DuplexRG->setObjectName(QStringLiteral("DuplexRG"));
    DuplexRG->setGeometry(10, 140, 176, 46);
    DuplexRG->SetItemIndex(0);

    DruckBtn = MakeBigButton(
        this, "DruckBtn", QRect(195, 143, 146, 51), PrintIcon(), QStringLiteral("Drucken"));
    DruckBtn->setDefault(true);

    QStringList printerCaptions;
    for (const TPrinterItem& item : PrinterItems)
        printerCaptions << QString::fromUtf8(item.Caption);
    PrinterRG = new TRadioGroup(QStringLiteral("Drucker"), printerCaptions, 2, SettingsPanel);
    PrinterRG->setObjectName(QStringLiteral("PrinterRG"));
    PrinterRG->setGeometry(10, 190, 176, 96);
    for (std::size_t i = 0; i < PrinterItems.size(); ++i)
        PrinterRG->Item(static_cast<int>(i))->setObjectName(QLatin1String(PrinterItems[i].Name));
    Lpt1Item = PrinterRG->Item(PrinterItemOf(1));
    Lpt2Item = PrinterRG->Item(PrinterItemOf(2));
    DateiItem = PrinterRG->Item(PrinterItemOf(FileTarget));
    Lpt3Item = PrinterRG->Item(PrinterItemOf(3));
    Lpt4Item = PrinterRG->Item(PrinterItemOf(4));
    // Each port can stand for a device or a print queue; its context menu assigns one.
    PortMenu = new QMenu(this);
    PortMenu->setObjectName(QStringLiteral("PortMenu"));
    QAction* assign = PortMenu->addAction(QStringLiteral("Drucker zuordnen…"));
    connect(assign, &QAction::triggered, this, [this] { PortAssignClick(FMenuPort, FMenuPos); });
    for (std::size_t i = 0; i < PrinterItems.size(); ++i) {
        const int port = PrinterItems[i].Target;
        if (port == FileTarget)
            continue;
        QRadioButton* item = PrinterRG->Item(static_cast<int>(i));
        item->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(item, &QWidget::customContextMenuRequested, this,
            [this, item, port](const QPoint& Position) {
                FMenuPort = port;
                FMenuPos = item->mapToGlobal(Position);
                PortMenu->popup(FMenuPos);
            });
    }
    // Beside " Datei:", in the third row that the second column leaves empty.
    PrtFileEdit = new QLineEdit(SettingsPanel);
    PrtFileEdit->setObjectName(QStringLiteral("PrtFileEdit"));
    PrtFileEdit->setGeometry(85, 255, 91, 21);
    PrtFileEdit->raise();

    HochBtn = MakePictureButton(SettingsPanel, "HochBtn", QRect(195, 210, 26, 26), PortraitIcon(),
        QStringLiteral("Hochformat"), false);
    QuerBtn = MakePictureButton(SettingsPanel, "QuerBtn", QRect(225, 210, 26, 26), LandscapeIcon(),
        QStringLiteral("Querformat"), false);
    auto* orientation = new QButtonGroup(this);
    for (QToolButton* button : { HochBtn, QuerBtn }) {
        button->setCheckable(true);
        orientation->addButton(button);
    }
    HochBtn->setChecked(true);
    RandBtn = MakePictureButton(SettingsPanel, "RandBtn", QRect(255, 210, 26, 26), MarginsIcon(),
        QStringLiteral("Seitenränder"), false);
    AbstandBtn = MakePictureButton(SettingsPanel, "AbstandBtn", QRect(285, 210, 26, 26),
        DistanceIcon(), QStringLiteral("Abstand zwischen den Dokumenten"), false);
    FontBtn = MakePictureButton(SettingsPanel, "FontBtn", QRect(315, 210, 26, 26),
        CaptionFontIcon(), QStringLiteral("Schriftart für die Kommentare"), false);
    InfoBtn = MakePictureButton(this, "InfoBtn", QRect(195, 250, 31, 31), AboutIcon(),
        QStringLiteral("Über Mosaikor"), false);
    EndeBtn = MakeBigButton(
        this, "EndeBtn", QRect(230, 250, 111, 31), ExitIcon(), QStringLiteral("Ende"));

    // Typing and picking from the list are changes of the user; a text set by the program
    // is none.
    connect(VerzEdit->lineEdit(), &QLineEdit::textEdited, this, &THauptForm::VerzEditChange);
    connect(VerzEdit, &QComboBox::activated, this, &THauptForm::VerzEditChange);
    for (QComboBox* box : { VerzEdit, FileEdit }) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    connect(VerzWahlBtn, &QToolButton::clicked, this, &THauptForm::VerzWahlBtnClick);
    connect(FileBtn, &QToolButton::clicked, this, &THauptForm::FileBtnClick);
    connect(VorschauBtn, &QToolButton::clicked, this, &THauptForm::VorschauBtnClick);
    connect(DruckBtn, &QPushButton::clicked, this, &THauptForm::DruckBtnClick);
    connect(PrinterRG, &TRadioGroup::Clicked, this, &THauptForm::PrinterRGClick);
    connect(HochBtn, &QToolButton::clicked, this, &THauptForm::HochBtnClick);
    connect(QuerBtn, &QToolButton::clicked, this, &THauptForm::QuerBtnClick);
    connect(RandBtn, &QToolButton::clicked, this, &THauptForm::RandBtnClick);
    connect(AbstandBtn, &QToolButton::clicked, this, &THauptForm::AbstandBtnClick);
    connect(FontBtn, &QToolButton::clicked, this, &THauptForm::FontBtnClick);
    connect(InfoBtn, &QToolButton::clicked, this, &THauptForm::InfoBtnClick);
    connect(EndeBtn, &QPushButton::clicked, this, &THauptForm::EndeBtnClick);
}

void THauptForm::CreateStatusBar()
{
    sbProgress = new QStatusBar(this);
    sbProgress->setObjectName(QStringLiteral("sbProgress"));
    sbProgress->setSizeGripEnabled(false);
    sbProgress->setGeometry(0, StatusBarTop, ClientWidth, ClientHeight - StatusBarTop);
    StatusPanel0 = new QLabel(sbProgress);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new QLabel(sbProgress);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    for (QLabel* panel : { StatusPanel0, StatusPanel1 }) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        sbProgress->addWidget(panel);
    }
    StatusPanel0->setFixedWidth(FirstPanelWidth);
}

void THauptForm::CreateOpenDialog()
{
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog, in German like the rest of the program, and the same on every desktop.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setDefaultSuffix(QStringLiteral("ps"));
    // BILD.EPS is as much an EPS file as bild.eps. The first filter shows every kind the sheet
    // takes (EPS and PostScript, photos and scans, PDF pages, SVG drawings), by every ending of
    // the job's table; the job itself tells a file's kind by its bytes.
    QStringList patterns;
    for (const TContentEnding& entry : ContentKindEndings()) {
        QString pattern = QStringLiteral("*.");
        for (const char c : entry.Ending)
            pattern += QLatin1Char('[') + QChar::fromLatin1(c).toLower()
                + QChar::fromLatin1(c).toUpper() + QLatin1Char(']');
        patterns += pattern;
    }
    OpenDialog->setNameFilters({ QStringLiteral("Bilder und Zeichnungen (")
            + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
        QStringLiteral("Postscript (*.[pP][sS] *.[eE][pP][sS])"), QStringLiteral("alle (*)") });
    OpenDialog->selectNameFilter(OpenDialog->nameFilters().constFirst());
}

void THauptForm::SetTabOrder()
{
    const QWidget* const order[] = { KopEdit, DruckBtn, EndeBtn, Lpt1Item, Lpt2Item, DateiItem,
        Lpt3Item, Lpt4Item, PrtFileEdit, DuplexRG->Item(0), DuplexRG->Item(1), ThumbsEdit, LayoutCB,
        VerzEdit, FileEdit };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void THauptForm::FormCreate()
{
    PrgName = ::PrgName();
    ArbPfad = GetShellFolderPath(CSIDL_PERSONAL);
    IniName = ::IniName(PrgName);
    if (QFileInfo(Q(IniName)).fileName() == Q(IniName)) {
        // No configuration folder yet (a new account): the file goes where the desktop keeps
        // configuration, not into whatever folder the program was started from.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!folder.isEmpty())
            IniName = JoinPath(folder.toStdString(), PrgName, "ini");
    }
    ApplySettings(ReadWindowSettings(IniName, &FSettingsWarning));
    setWindowTitle(QStringLiteral("Mosaikor"));
}

void THauptForm::ApplySettings(const TWindowSettings& Settings)
{
    LayoutCB->setCurrentIndex(Settings.Layout);
    ThumbsEdit->setValue(Settings.LayoutCount);
    DuplexRG->SetItemIndex(Settings.Duplex);
    PrtNr = Settings.Printer;
    PrtFileEdit->setText(Q(Settings.PrintFile));
    Querformat = Settings.Landscape;
    PapSize = Settings.PapSize;
    Rand = Settings.Rand;
    TopPos = Settings.TopPos;
    Distance = Settings.Distance;
    TextFont = Settings.TextFont;
    Ports = Settings.Ports;
    GhostscriptJobs = Settings.Jobs;
    ShowPortHints();
    (Querformat ? QuerBtn : HochBtn)->setChecked(true);
    SetHistory(VerzEdit, Settings.Directories);
    SetHistory(FileEdit, Settings.Files);
    FPreviewPlacement = Settings.Preview;
    FReadTexts = Settings.Directories.Items;
    FReadTexts.insert(FReadTexts.end(), Settings.Files.Items.begin(), Settings.Files.Items.end());
    FReadTexts.push_back(Settings.PrintFile);
}

std::string THauptForm::Kept(const QString& Text) const
{
    for (const std::string& read : FReadTexts) {
        if (Q(read) == Text)
            return read;
    }
    return Text.toStdString();
}

TWindowSettings THauptForm::CollectSettings() const
{
    TWindowSettings s;
    s.Layout = LayoutIndex();
    s.LayoutCount = ThumbsEdit->value();
    s.Duplex = DuplexRG->ItemIndex();
    s.Printer = PrtNr;
    s.PrintFile = Kept(PrtFileEdit->text());
    s.Landscape = Querformat;
    s.PapSize = PapSize;
    s.Rand = Rand;
    s.TopPos = TopPos;
    s.Distance = Distance;
    s.TextFont = TextFont;
    s.Ports = Ports;
    s.Jobs = GhostscriptJobs;
    s.Directories = HistoryOf(VerzEdit);
    s.Files = HistoryOf(FileEdit);
    for (THistoryList* list : { &s.Directories, &s.Files }) {
        for (std::string& item : list->Items)
            item = Kept(Q(item));
    }
    s.Preview = FPreview ? FPreview->Placement() : FPreviewPlacement;
    return s;
}

void THauptForm::FormClose()
{
    try {
        const QString folder = QFileInfo(Q(IniName)).path();
        if (!folder.isEmpty())
            QDir().mkpath(folder);
        WriteWindowSettings(IniName, CollectSettings());
    } catch (const std::exception& error) {
        TMosaikorApplication::ShowException(error);
    }
}

void THauptForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void THauptForm::FormShow()
{
    SetText(VerzEdit, VerzEdit->count() > 0 ? VerzEdit->itemText(0) : QString());
    SetText(FileEdit, FileEdit->count() > 0 ? FileEdit->itemText(0) : QString());
    ShowPrinter();
    StatusPanel1->setFixedWidth(sbProgress->width() - FirstPanelWidth - SecondPanelShortfall);
    ShowStatus();
    KopEdit->setFocus();
    if (!FSettingsWarning.empty()) {
        // Over the window, once it is there: the user sees what the warning is about.
        QTimer::singleShot(0, this, [this] {
            MessageDialog(
                QStringLiteral("Mosaikor"), Q(FSettingsWarning), mtWarning, DefaultDialogPos());
        });
    }
}

int THauptForm::LayoutIndex() const
{
    return LayoutCB->findText(LayoutCB->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

JobSettings THauptForm::CurrentJobSettings() const
{
    // The settings as the file would keep them, with the boxes' texts of this moment and the
    // copies, which the file does not keep.
    JobSettings job = ToJobSettings(CollectSettings());
    job.Directory = Kept(VerzEdit->currentText());
    job.Files = Kept(FileEdit->currentText());
    job.Copies = KopEdit->value();
    return job;
}

bool THauptForm::PrintJob(const JobSettings& Settings)
{
    // While a sheet goes to a print queue, the status bar names the queue.
    const bool toPort = Settings.Printer >= 1 && Settings.Printer <= static_cast<int>(Ports.size());
    const std::string port = toPort ? Ports[static_cast<std::size_t>(Settings.Printer - 1)] : "";
    FProgressPrefix = IsQueuePort(port)
        ? Q(QueueDisplayName(QueueOfPort(port))) + QStringLiteral(": ")
        : QString();
    return FRunner->Start(Settings, Ports);
}

bool THauptForm::JobRunning() const { return FRunner->IsRunning(); }

void THauptForm::DruckBtnClick()
{
    if (JobRunning()) {
        FRunner->Cancel();
        return;
    }
    PrintJob(CurrentJobSettings());
}

void THauptForm::VorschauBtnClick()
{
    if (!FPreview) {
        FPreview = new TPreviewForm(
            this, FTools, [this] { return CurrentJobSettings(); },
            [this](const JobSettings& Settings) { return PrintJob(Settings); });
        FPreview->SetPlacement(FPreviewPlacement);
    }
    FPreview->ShowPreview(CurrentJobSettings());
}

void THauptForm::JobStarted()
{
    FFocusBeforeJob = focusWidget();
    // Every setting stays as it was while the job runs; only the way out stays open.
    SettingsPanel->setEnabled(false);
    DruckBtn->setText(QStringLiteral("Abbrechen"));
    DruckBtn->setIcon(CancelJobIcon());
}

void THauptForm::JobFinished()
{
    SettingsPanel->setEnabled(true);
    DruckBtn->setText(QStringLiteral("Drucken"));
    DruckBtn->setIcon(PrintIcon());
    if (FFocusBeforeJob && FFocusBeforeJob->isEnabled() && FFocusBeforeJob->isVisible())
        FFocusBeforeJob->setFocus();
    FFocusBeforeJob = nullptr;
    if (FCloseWhenDone) {
        FCloseWhenDone = false;
        close();
    }
}

void THauptForm::ShowProgress(const QString& FullPath)
{
    // Leading folders give way to "..." until the path fits the panel in its font.
    const QFontMetrics metrics(StatusPanel1->font());
    const int room = StatusPanel1->contentsRect().width() - 2 * StatusPanel1->margin() - 4;
    const std::string path = FullPath.toStdString();
    const auto shown = [&](int Max) { return FProgressPrefix + Q(ShortenPath(path, Max)); };
    if (metrics.horizontalAdvance(FProgressPrefix + FullPath) <= room) {
        StatusPanel1->setText(FProgressPrefix + FullPath);
        return;
    }
    // The longest shortening that fits; the shortest keeps at least the file name's end.
    int fits = 4;
    int tooLong = static_cast<int>(FullPath.size()) + 1;
    while (tooLong - fits > 1) {
        const int max = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(shown(max)) <= room)
            fits = max;
        else
            tooLong = max;
    }
    StatusPanel1->setText(shown(fits));
}

void THauptForm::PrinterRGClick(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(PrinterItems.size()))
        return;
    PrtNr = PrinterItems[static_cast<std::size_t>(Index)].Target;
    ShowPrinter();
}

void THauptForm::ShowPrinter()
{
    PrinterRG->SetItemIndex(PrinterItemOf(PrtNr));
    PrtFileEdit->setVisible(PrtNr == FileTarget);
}

void THauptForm::ShowPortHints()
{
    const TPortDevices own = DefaultPortDevices();
    const std::array<QRadioButton*, 4> items { Lpt1Item, Lpt2Item, Lpt3Item, Lpt4Item };
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setToolTip(Ports[i] == own[i] ? QString() : AssignmentHint(Ports[i]));
}

void THauptForm::PortAssignClick(int Port, QPoint Position)
{
    if (Port < 1 || Port > static_cast<int>(Ports.size()))
        return;
    if (!PrinterAssignDialog)
        PrinterAssignDialog = new TPrinterAssignDialog(this);
    std::string assignment = Ports[static_cast<std::size_t>(Port - 1)];
    if (!PrinterAssignDialog->Execute(Position, Port, assignment))
        return;
    Ports[static_cast<std::size_t>(Port - 1)] = assignment;
    ShowPortHints();
}

void THauptForm::ShowStatus()
{
    StatusPanel0->setText(
        HochBtn->isChecked() ? QStringLiteral("Hochformat") : QStringLiteral("Querformat"));
    StatusPanel1->clear();
}

QString THauptForm::StatusText(int Panel) const
{
    return (Panel == 0 ? StatusPanel0 : StatusPanel1)->text();
}

void THauptForm::HochBtnClick()
{
    Querformat = false;
    ShowStatus();
}

void THauptForm::QuerBtnClick()
{
    Querformat = true;
    ShowStatus();
}

// The version is the build's own (the CMake project's), the same that mosaikor-cli --version and
// the packages show.
void THauptForm::InfoBtnClick()
{
    InfoDialog(QStringLiteral("Mosaikor - Vers. ") + QStringLiteral(MOSAIKOR_VERSION));
}

void THauptForm::EndeBtnClick() { close(); }

void THauptForm::SetText(QComboBox* Box, const QString& Text) { Box->setEditText(Text); }

void THauptForm::SetDirectory(const QString& Directory)
{
    SetText(VerzEdit, Directory);
    AddToHistory(VerzEdit, Directory);
}

void THauptForm::SetFiles(const QString& Names)
{
    SetText(FileEdit, Names);
    AddToHistory(FileEdit, Names);
}

void THauptForm::VerzWahlBtnClick()
{
    QString directory = VerzEdit->currentText();
    if (directory.isEmpty())
        directory = Q(ArbPfad);
    if (!TheShellDirDialog()->Execute(QStringLiteral("Verzeichnis für EPS-Dateien"), false, true,
            false, QString(), directory))
        return;
    SetDirectory(directory);
    SetFiles(QStringLiteral("*.eps"));
    ShowStatus();
}

void THauptForm::FileBtnClick()
{
    OpenDialog->setDirectory(VerzEdit->currentText());
    OpenDialog->selectFile(QString());
    OpenDialog->setWindowTitle(QStringLiteral("Postscript-Dateien auswählen"));
    if (OpenDialog->exec() != QDialog::Accepted)
        return;
    OpenFiles(OpenDialog->selectedFiles());
}

void THauptForm::OpenFiles(const QStringList& Files)
{
    if (Files.isEmpty())
        return;
    const QFileInfo first(Files.constFirst());
    if (first.isDir()) {
        // A folder handed over is a directory chosen: all its EPS files.
        SetDirectory(Q(AddPathDelimiter(first.absoluteFilePath().toStdString())));
        VerzEditChange();
        return;
    }
    // The folder first: where a change of directory resets the file box, the names come
    // after it.
    const QString folder = FolderOf(Files.constFirst());
    if (folder != VerzEdit->currentText())
        SetDirectory(folder);
    QStringList names;
    for (const QString& file : Files) {
        const QFileInfo info(file);
        names << (FolderOf(file) == folder ? info.fileName() : info.absoluteFilePath());
    }
    SetFiles(names.join(QLatin1Char(';')));
    ShowStatus();
}

void THauptForm::VerzEditChange()
{
    SetFiles(QStringLiteral("*.eps"));
    ShowStatus();
}

void THauptForm::VerzEditExit()
{
    AddToHistory(VerzEdit, VerzEdit->currentText());
    ShowStatus();
}

void THauptForm::FileEditExit()
{
    AddToHistory(FileEdit, FileEdit->currentText());
    ShowStatus();
}

bool THauptForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(Event)->reason();
        // Opening the box's own list or another window coming to the front is no exit.
        const bool exit = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        QWidget* focus = QApplication::focusWidget();
        for (QComboBox* box : { VerzEdit, FileEdit }) {
            if (Watched != box && Watched != box->lineEdit())
                continue;
            if (exit && focus != box && focus != box->lineEdit())
                (box == VerzEdit ? this->VerzEditExit() : this->FileEditExit());
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void THauptForm::RandBtnClick()
{
    const double width = Querformat ? PapSize.Y : PapSize.X;
    const double height = Querformat ? PapSize.X : PapSize.Y;
    const QString paper =
        Q(FormatFixed(width, 4, 1, '.')) + QLatin1Char('x') + Q(FormatFixed(height, 4, 1, '.'));
    const QPoint position = GetCursorPoint();
    TheRandDialog()->Execute(
        position, QStringLiteral("Papierformat: ") + paper, true, Rand, TopPos);
}

void THauptForm::AbstandBtnClick()
{
    const QPoint position = GetCursorPoint();
    InputFloat(position, QStringLiteral("Mosaikor"), QStringLiteral("Abstände:"),
        QStringLiteral("cm"), QString(), ffFixed, 4, 1, 0, 10, Distance);
}

void THauptForm::FontBtnClick()
{
    const QPoint position = GetCursorPoint();
    ThePSFontDialog()->Execute(position, TextFont);
}

void THauptForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // Escape stops a running job; it never closes the window.
        if (JobRunning())
            FRunner->Cancel();
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void THauptForm::closeEvent(QCloseEvent* Event)
{
    if (JobRunning()) {
        // The job stops first; the window closes when it has.
        FCloseWhenDone = true;
        FRunner->Cancel();
        Event->ignore();
        return;
    }
    // The preview belongs to this window and goes with it; its place is kept with the
    // settings, which are written while the window is still there to show a failure over.
    if (FPreview)
        FPreview->close();
    FormClose();
    QDialog::closeEvent(Event);
}
