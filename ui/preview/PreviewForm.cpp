/*
 * Renders the sheet of one set of settings into a temporary folder and shows its pages while they
 * are still being made. StartRendering creates the folder, a page store that watches it and then
 * starts the renderer. The store reports new pages to PagesArrived, and the renderer reports its
 * end to RenderingFinished. FCurrent is the page on display and FWanted the page asked for, which
 * may not have arrived yet; PagesArrived brings the two together. Refreshing, closing, quitting
 * and destruction go through StopRendering, which keeps the order renderer, page store, folder.
 */
#include "ui/preview/PreviewForm.h"

#include "lib/widgets/DialogPlacement.h"
#include "ui/dialogs/MessageDialogs.h"
#include "ui/preview/PreviewFolder.h"
#include "ui/preview/PreviewPages.h"
#include "ui/preview/PreviewRenderer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A new window is this share of its work area high, with room for a portrait page.
constexpr double DefaultHeightShare = 0.85;
constexpr double DefaultWidthPerHeight = 0.8;
constexpr int MinimumWidth = 360;
constexpr int MinimumHeight = 300;
// Resolutions outside these would make pages too coarse to read or too large to hold.
constexpr int LowestResolution = 36;
constexpr int HighestResolution = 600;

// The object name matches the member's name, and Parent owns the button. Without NoFocus a click
// would move the keyboard focus from the page area to the button.
QToolButton* MakeToolButton(QWidget* Parent, const char* Name, const QString& Hint)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(Hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton* MakeNavigationButton(
    QWidget* Parent, const char* Name, QStyle::StandardPixmap Picture, const QString& Hint)
{
    QToolButton* button = MakeToolButton(Parent, Name, Hint);
    button->setIcon(Parent->style()->standardIcon(Picture, nullptr, Parent));
    return button;
}

QToolButton* MakeArrowButton(
    QWidget* Parent, const char* Name, Qt::ArrowType Arrow, const QString& Hint)
{
    QToolButton* button = MakeToolButton(Parent, Name, Hint);
    button->setArrowType(Arrow);
    return button;
}

// A QButtonGroup is exclusive by default, so checking one button releases the others, and clicking
// the checked one leaves it checked.
QToolButton* MakeZoomButton(QWidget* Parent, const char* Name, const QString& Text,
    const QString& Hint, QButtonGroup* Group)
{
    QToolButton* button = MakeToolButton(Parent, Name, Hint);
    button->setText(Text);
    button->setCheckable(true);
    Group->addButton(button);
    return button;
}

} // namespace

// Nothing is rendered until ShowPreview. With Qt::Window the form is a top-level window although
// Parent owns it. CreateControls has to come before ShowNavigation, which writes to the label and
// the buttons.
TPreviewForm::TPreviewForm(
    QWidget* Parent, const TJobTools& Tools, TSettingsSource CurrentSettings, TPrintAction Print)
    : QWidget(Parent, Qt::Window)
    , FCurrentSettings(std::move(CurrentSettings))
    , FPrint(std::move(Print))
    , FRenderer(std::make_unique<TPreviewRenderer>(Tools))
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Vorschau – Mosaikor"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    CreateControls();
    CreateShortcuts();
    // One connection is enough because the renderer lives as long as the form. The page store is
    // new for each rendering, so StartRendering connects it every time.
    connect(FRenderer.get(), &TPreviewRenderer::Finished, this, &TPreviewForm::RenderingFinished);
    // The file being placed, so that a long sheet shows how far it has come.
    connect(FRenderer.get(), &TPreviewRenderer::Progress, this, [this](const QString& FullPath) {
        StatusLabel->setText(
            QStringLiteral("Die Seiten werden erzeugt … %1").arg(QFileInfo(FullPath).fileName()));
    });
    // The rendering must stop before the program ends, so that its folder goes with it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TPreviewForm::StopRendering);
    ShowNavigation();
}

// Members are destroyed in reverse order of declaration, which would take the folder away before
// the renderer. Stopping here first keeps the right order.
TPreviewForm::~TPreviewForm() { StopRendering(); }

void TPreviewForm::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(2);
    ErsteBtn = MakeNavigationButton(
        this, "ErsteBtn", QStyle::SP_MediaSkipBackward, QStringLiteral("Erste Seite (Pos1)"));
    ZurueckBtn = MakeArrowButton(
        this, "ZurueckBtn", Qt::LeftArrow, QStringLiteral("Vorige Seite (Bild auf)"));
    SeiteLabel = new QLabel(this);
    SeiteLabel->setObjectName(QStringLiteral("SeiteLabel"));
    SeiteLabel->setAlignment(Qt::AlignCenter);
    // Room for three-digit numbers is reserved, so the buttons to the right do not shift when the
    // count grows from 9 to 10.
    SeiteLabel->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("Seite 888 von 888")) + 12);
    WeiterBtn = MakeArrowButton(
        this, "WeiterBtn", Qt::RightArrow, QStringLiteral("Nächste Seite (Bild ab)"));
    LetzteBtn = MakeNavigationButton(
        this, "LetzteBtn", QStyle::SP_MediaSkipForward, QStringLiteral("Letzte Seite (Ende)"));
    bar->addWidget(ErsteBtn);
    bar->addWidget(ZurueckBtn);
    bar->addWidget(SeiteLabel);
    bar->addWidget(WeiterBtn);
    bar->addWidget(LetzteBtn);
    bar->addSpacing(16);

    auto* zoom = new QButtonGroup(this);
    GanzeSeiteBtn = MakeZoomButton(this, "GanzeSeiteBtn", QStringLiteral("Ganze Seite"),
        QStringLiteral("Die ganze Seite im Fenster"), zoom);
    SeitenbreiteBtn = MakeZoomButton(this, "SeitenbreiteBtn", QStringLiteral("Seitenbreite"),
        QStringLiteral("Die Seite so breit wie das Fenster"), zoom);
    OriginalBtn = MakeZoomButton(this, "OriginalBtn", QStringLiteral("100 %"),
        QStringLiteral("Die Seite in ihrer wirklichen Größe"), zoom);
    // This matches the zoom the page view starts with. setChecked does not emit clicked, so no
    // zoom is set here, and PageView does not exist yet.
    GanzeSeiteBtn->setChecked(true);
    bar->addWidget(GanzeSeiteBtn);
    bar->addWidget(SeitenbreiteBtn);
    bar->addWidget(OriginalBtn);
    bar->addStretch(1);

    DruckBtn = new QPushButton(
        QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Drucken"), this);
    DruckBtn->setObjectName(QStringLiteral("DruckBtn"));
    DruckBtn->setToolTip(QStringLiteral("Den Bogen so drucken, wie er hier zu sehen ist"));
    DruckBtn->setFocusPolicy(Qt::NoFocus);
    SchliessenBtn = new QPushButton(QStringLiteral("Schließen"), this);
    SchliessenBtn->setObjectName(QStringLiteral("SchliessenBtn"));
    SchliessenBtn->setToolTip(QStringLiteral("Die Vorschau schließen (Esc)"));
    SchliessenBtn->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(DruckBtn);
    bar->addWidget(SchliessenBtn);
    layout->addLayout(bar);

    // The stretch of 1 gives the page area all the spare height; the bar and the status line keep
    // their own.
    PageView = new TPreviewPageView(this);
    layout->addWidget(PageView, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setContentsMargins(6, 3, 6, 3);
    // File names and results appear literally; a name containing "<" is not taken for markup.
    StatusLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(StatusLabel);

    connect(ErsteBtn, &QToolButton::clicked, this, [this] { GoToPage(0); });
    // FCurrent is read at the click, not when connecting. An index beyond either end is left to
    // GoToPage to limit.
    connect(ZurueckBtn, &QToolButton::clicked, this, [this] { GoToPage(FCurrent - 1); });
    connect(WeiterBtn, &QToolButton::clicked, this, [this] { GoToPage(FCurrent + 1); });
    connect(LetzteBtn, &QToolButton::clicked, this, [this] { GoToPage(PageCount() - 1); });
    connect(GanzeSeiteBtn, &QToolButton::clicked, this,
        [this] { PageView->SetZoom(TPreviewZoom::WholePage); });
    connect(SeitenbreiteBtn, &QToolButton::clicked, this,
        [this] { PageView->SetZoom(TPreviewZoom::PageWidth); });
    connect(OriginalBtn, &QToolButton::clicked, this,
        [this] { PageView->SetZoom(TPreviewZoom::Actual); });
    connect(DruckBtn, &QPushButton::clicked, this, &TPreviewForm::Print);
    connect(SchliessenBtn, &QPushButton::clicked, this, &QWidget::close);
}

void TPreviewForm::CreateShortcuts()
{
    // Shortcuts rather than key handlers: the page area would take these keys for scrolling.
    const auto add = [this](QKeySequence Key, auto Action) {
        // A QShortcut works by default whenever its window is active, whichever child has the
        // focus.
        auto* shortcut = new QShortcut(Key, this);
        connect(shortcut, &QShortcut::activated, this, Action);
    };
    add(QKeySequence(Qt::Key_PageUp), [this] { GoToPage(FCurrent - 1); });
    // The key works even where WeiterBtn is disabled: on the last page known so far it asks for
    // the next one, which GoToPage remembers while the rendering runs.
    add(QKeySequence(Qt::Key_PageDown), [this] { GoToPage(FCurrent + 1); });
    add(QKeySequence(Qt::Key_Home), [this] { GoToPage(0); });
    // This goes to the last page known at this moment; it does not follow pages that arrive later.
    add(QKeySequence(Qt::Key_End), [this] { GoToPage(PageCount() - 1); });
    add(QKeySequence(Qt::Key_F5), [this] { Refresh(); });
    add(QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void TPreviewForm::ShowPreview(const JobSettings& Settings)
{
    // The window is placed before it is shown, so it does not jump, and before StartRendering,
    // which takes the resolution from the window's screen.
    PlaceWindow();
    show();
    raise();
    activateWindow();
    FWanted = 0;
    StartRendering(Settings);
}

void TPreviewForm::Refresh()
{
    if (!FCurrentSettings)
        return;
    // The page must be noted before StartRendering sets FCurrent to 0. From index 4, the view
    // moves up as pages arrive until it is back at 4; if the new sheet has three pages, it stays
    // at index 2.
    FWanted = FCurrent;
    StartRendering(FCurrentSettings());
}

void TPreviewForm::Print()
{
    if (!FPrint)
        return;
    // FShown is passed rather than fresh settings, so changes made in the main window since the
    // rendering do not reach the print. A refusal leaves FPrinting as it was, so a job started
    // here earlier can still report its result.
    if (FPrint(FShown)) {
        FPrinting = true;
        StatusLabel->setText(QStringLiteral("Der Kontaktbogen wird gedruckt …"));
    } else {
        StatusLabel->setText(QStringLiteral("Es läuft noch ein Auftrag; „Drucken“ geht erst, "
                                            "wenn er beendet ist."));
    }
}

void TPreviewForm::PrintEnded(const QString& Result)
{
    // Results of jobs that this window did not start are ignored. Clearing the flag makes each
    // successful start good for one result.
    if (!FPrinting)
        return;
    FPrinting = false;
    StatusLabel->setText(QStringLiteral("Gedruckt: ") + Result);
}

void TPreviewForm::StartRendering(const JobSettings& Settings)
{
    StopRendering();
    FShown = Settings;
    FCurrent = 0;
    // Without a page HasPage is false, which makes PagesArrived show the first page that comes
    // instead of just updating the navigation.
    PageView->SetPage(QImage());
    FFolder = std::make_unique<TPreviewFolder>();
    if (!FFolder->IsValid()) {
        // The text is copied first because the folder object that holds it is dropped next. The
        // dialog comes last, when the window already shows the failure and has neither folder nor
        // page store.
        const QString failure = FFolder->ErrorString();
        FFolder.reset();
        PageView->SetText(failure);
        StatusLabel->setText(failure);
        ShowNavigation();
        ErrorDialog(failure);
        return;
    }
    FPages = std::make_unique<TPreviewPages>(FFolder->Path(), TPreviewRenderer::PageBaseName());
    // The ratio and the turn are applied when a picture is decoded and stay with the held picture,
    // so both must be set before the first page is asked for.
    FPages->SetDevicePixelRatio(devicePixelRatioF());
    FPages->SetTurned(Settings.Landscape);
    connect(FPages.get(), &TPreviewPages::PagesAdded, this, &TPreviewForm::PagesArrived);
    PageView->SetText(QStringLiteral("Die erste Seite wird erzeugt …"));
    StatusLabel->setText(QStringLiteral("Die Seiten werden erzeugt …"));
    ShowNavigation();
    FRenderer->Start(Settings, FFolder->Path(), Resolution());
    // Watch looks into the folder at once and may emit PagesAdded before it returns, so the
    // connection above has to exist by then.
    FPages->Watch();
}

void TPreviewForm::StopRendering()
{
    // The renderer has stopped writing before its folder goes.
    FRenderer->Cancel();
    // The store goes before the folder, which ends its timer's looks into it. From here PageCount
    // gives 0. Calling this again, or before the first rendering, is normal: both pointers may be
    // empty.
    FPages.reset();
    FFolder.reset();
}

void TPreviewForm::PagesArrived(int Count)
{
    // With FWanted 4 and two pages known, index 1 is shown; once six are known, index 4. After
    // that, arrivals change just the navigation. The HasPage test covers a page that was announced
    // but not ready: if page 3 came first, Count is 3 both times, yet page 1 is tried again when
    // it arrives.
    if (!PageView->HasPage() || FCurrent < FWanted) {
        FCurrent = std::min(FWanted, Count - 1);
        ShowCurrentPage();
    } else {
        ShowNavigation();
    }
    Q_EMIT PagesChanged(Count);
}

void TPreviewForm::RenderingFinished(bool Failed, const QString& Result)
{
    // This comes first because its last look may emit PagesAdded and run PagesArrived at once. The
    // tests of HasPage and PageCount below then see the final state. The store is null if the
    // preview was stopped.
    if (FPages)
        FPages->RenderingEnded();
    if (Failed) {
        // The job has shown why.
        StatusLabel->setText(QStringLiteral("Die Vorschau ist unvollständig: der Auftrag "
                                            "wurde mit einem Fehler beendet."));
        if (!PageView->HasPage())
            PageView->SetText(QStringLiteral("Keine Seite"));
    } else {
        StatusLabel->setText(Result);
        if (PageCount() == 0)
            PageView->SetText(QStringLiteral("Der Bogen hat keine Seite."));
    }
    ShowNavigation();
    Q_EMIT RenderingEnded();
}

void TPreviewForm::GoToPage(int Index)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // While rendering, the upper limit is lifted to Index itself. With three pages known and index
    // 2 shown, asking for 3 sets FWanted to 3 and keeps the picture until the fourth page arrives.
    // After the end the same call gives 2. The max keeps the limit from falling below 0, which
    // std::clamp requires.
    const int last = IsRendering() ? std::max(Index, 0) : count - 1;
    FWanted = std::clamp(Index, 0, last);
    const int shown = std::min(FWanted, count - 1);
    // The same page is fetched again if no picture is showing, since its file may have become
    // ready meanwhile.
    if (shown == FCurrent && PageView->HasPage())
        return;
    FCurrent = shown;
    ShowCurrentPage();
}

void TPreviewForm::ShowCurrentPage()
{
    if (!FPages)
        return;
    // Page also makes this index the centre of the held pictures and drops those too far away, so
    // PreloadNeighbours must follow it.
    const QImage page = FPages->Page(FCurrent);
    PageView->SetPage(page);
    // Later pages may be there before this one: it is still being made.
    if (page.isNull() && !FPages->IsReady(FCurrent))
        PageView->SetText(QStringLiteral("Die Seite %1 wird erzeugt …").arg(FCurrent + 1));
    else if (page.isNull())
        PageView->SetText(
            QStringLiteral("Die Seite %1 kann nicht gelesen werden.").arg(FCurrent + 1));
    ShowNavigation();
    // The neighbours are decoded after this page is on the screen.
    QTimer::singleShot(0, this, [this] {
        // StopRendering may have run before the timer fires, leaving no store. If the form itself
        // is gone, Qt drops the call because it is the context object.
        if (FPages)
            FPages->PreloadNeighbours();
    });
}

void TPreviewForm::ShowNavigation()
{
    const int count = PageCount();
    // Without pages this reads "Seite 0 von 0"; with FCurrent 1 and three pages, "Seite 2 von 3".
    // The count can include earlier pages that are still being made.
    SeiteLabel->setText(
        QStringLiteral("Seite %1 von %2").arg(count == 0 ? 0 : FCurrent + 1).arg(count));
    ErsteBtn->setEnabled(FCurrent > 0);
    ZurueckBtn->setEnabled(FCurrent > 0);
    WeiterBtn->setEnabled(FCurrent + 1 < count);
    LetzteBtn->setEnabled(FCurrent + 1 < count);
}

int TPreviewForm::PageCount() const { return FPages ? FPages->Count() : 0; }

bool TPreviewForm::IsRendering() const { return FRenderer->IsRunning(); }

QString TPreviewForm::FolderPath() const { return FFolder ? FFolder->Path() : QString(); }

int TPreviewForm::Resolution() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    // A screen with 96 logical dots per inch and a scale factor of 1.5 gives 144. The pictures
    // carry the same factor as their pixel ratio, so at 100 % one picture pixel meets one screen
    // pixel.
    const double dpi = screen->logicalDotsPerInch() * screen->devicePixelRatio();
    return std::clamp(static_cast<int>(std::lround(dpi)), LowestResolution, HighestResolution);
}

void TPreviewForm::SetPlacement(const TPreviewPlacement& Placement)
{
    FPlacement = Placement;
    // The next ShowPreview places the window again, even if it has been shown before.
    FPlaced = false;
}

TPreviewPlacement TPreviewForm::Placement() const
{
    // A hidden window answers with the place closeEvent saved, or with the one given to
    // SetPlacement if it was never shown.
    if (!isVisible())
        return FPlacement;
    const QRect g = geometry();
    return { g.x(), g.y(), g.width(), g.height() };
}

void TPreviewForm::PlaceWindow()
{
    // A window opened again stays where the user left it until SetPlacement gives a new place.
    if (FPlaced)
        return;
    FPlaced = true;
    if (FPlacement.Width > 0 && FPlacement.Height > 0) {
        // The place is that of the client area, as Placement gives it; it is moved onto the
        // nearest monitor when that one is gone, and made small enough to be seen whole there.
        int x = FPlacement.Left;
        int y = FPlacement.Top;
        int width = std::max(FPlacement.Width, MinimumWidth);
        int height = std::max(FPlacement.Height, MinimumHeight);
        const QRect area = WorkAreaAt(QPoint(x, y));
        if (!area.isEmpty()) {
            const QSize size = FitSizeIntoWorkArea(this, area, QSize(width, height));
            width = size.width();
            height = size.height();
            FitIntoWorkArea(area, x, y, width, height);
        }
        setGeometry(x, y, width, height);
        return;
    }
    const QWidget* owner = parentWidget();
    // The monitor under the owner's centre is used, or the one under the mouse pointer when there
    // is no owner.
    QRect area = WorkAreaAt(owner ? owner->frameGeometry().center() : GetCursorPoint());
    if (area.isEmpty())
        area = QRect(0, 0, 1024, 768);
    const int height =
        std::max(MinimumHeight, static_cast<int>(area.height() * DefaultHeightShare));
    // In a work area of 1920 by 1000 the height is 850 and the width 680, unless the controls need
    // more, and the window is centred at 620, 75 from the area's corner.
    const int width = std::clamp(static_cast<int>(height * DefaultWidthPerHeight),
        std::max(MinimumWidth, sizeHint().width()), area.width());
    resize(width, height);
    move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
}

void TPreviewForm::closeEvent(QCloseEvent* Event)
{
    // The place is read while the window is still visible, because Placement relies on the saved
    // one afterwards. The form is hidden, not deleted, so ShowPreview can open it again. FPrinting
    // is left alone, so a print job started here still reports its end.
    const QRect g = geometry();
    FPlacement = { g.x(), g.y(), g.width(), g.height() };
    StopRendering();
    PageView->SetPage(QImage());
    FCurrent = 0;
    ShowNavigation();
    Event->accept();
}
