/*
 * Shows one page picture centred on a canvas inside a scroll area, or a text label while there is
 * no picture. A new page, zoom or area size leads to LayOut, which works out the display size and
 * sizes the canvas. Painting the canvas comes back to PaintPage, which makes the scaled picture
 * only then and reuses it until the page, its display size or the screen's scale factor changes.
 */
#include "ui/preview/PreviewPageView.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

// The widget inside the scroll area: as large as the page and its margins, at least as large
// as the area, the page centred on it.
class TPreviewCanvas : public QWidget
{
    Q_OBJECT

public:
    TPreviewCanvas(TPreviewPageView* View)
        : QWidget(View)
        , FView(View)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { FView->PaintPage(this); }

private:
    TPreviewPageView* FView;
};

TPreviewPageView::TPreviewPageView(QWidget* Parent)
    : QScrollArea(Parent)
{
    setObjectName(QStringLiteral("PageView"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    // LayOut sizes the canvas itself; a resizable widget would be stretched by the scroll area
    // instead.
    setWidgetResizable(false);
    FCanvas = new TPreviewCanvas(this);
    FCanvas->setObjectName(QStringLiteral("PageCanvas"));
    setWidget(FCanvas);
    // A child of the viewport, not of the canvas, so it does not scroll; created after setWidget,
    // it lies above the canvas.
    FTextLabel = new QLabel(viewport());
    FTextLabel->setObjectName(QStringLiteral("PageText"));
    FTextLabel->setAlignment(Qt::AlignCenter);
    FTextLabel->setWordWrap(true);
    FTextLabel->setForegroundRole(QPalette::BrightText);
    LayOut();
}

void TPreviewPageView::SetPage(const QImage& Page)
{
    // Only between two pictures of equal size can LayOut be skipped: the label is then already
    // hidden and the display size still holds.
    const bool sameSize = !FPage.isNull() && !Page.isNull() && Page.size() == FPage.size();
    FPage = Page;
    FScaled = QPixmap();
    FShownReported = false;
    if (sameSize) {
        FCanvas->update();
        return;
    }
    LayOut();
}

void TPreviewPageView::SetText(const QString& Text) { FTextLabel->setText(Text); }

QString TPreviewPageView::Text() const { return FTextLabel->text(); }

void TPreviewPageView::SetZoom(TPreviewZoom Zoom)
{
    if (Zoom == FZoom)
        return;
    FZoom = Zoom;
    LayOut();
}

void TPreviewPageView::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    LayOut();
}

// Resizing the canvas can show or hide scroll bars, which resizes the viewport and leads here
// again. The scale rests on the area without scroll bars, so it comes out the same and this
// settles.
void TPreviewPageView::LayOut()
{
    FTextLabel->setVisible(FPage.isNull());
    FTextLabel->setGeometry(
        viewport()->rect().adjusted(PageMargin, PageMargin, -PageMargin, -PageMargin));
    const QSize previous = FDisplaySize;
    if (FPage.isNull()) {
        FDisplaySize = QSize();
        FCanvas->resize(viewport()->size());
        FCanvas->update();
        return;
    }
    // The page's size at 100 %: its pixels are device pixels.
    const QSizeF natural = FPage.deviceIndependentSize();
    // The area without scroll bars, and the width a vertical scroll bar takes.
    const QSize area = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double width = area.width() - 2 * PageMargin;
    const double height = area.height() - 2 * PageMargin;
    double scale = 1.0;
    switch (FZoom) {
    case TPreviewZoom::WholePage:
        scale = std::min(width / natural.width(), height / natural.height());
        break;
    // With an area of 820 x 620, a page of 800 x 1200 and a bar of 16, the scale is first 1.0;
    // 1220 exceeds 620, so it becomes 784 / 800 = 0.98. The canvas is then 804 wide, just what the
    // bar leaves.
    case TPreviewZoom::PageWidth:
        scale = width / natural.width();
        // A page that is then taller than the area needs the vertical scroll bar beside it.
        if (natural.height() * scale + 2 * PageMargin > area.height())
            scale = (width - bar) / natural.width();
        break;
    case TPreviewZoom::Actual:
        break;
    }
    // An area smaller than its margins gives a zero or negative scale.
    scale = std::max(scale, 0.01);
    FDisplaySize = QSize(std::max(1, static_cast<int>(std::lround(natural.width() * scale))),
        std::max(1, static_cast<int>(std::lround(natural.height() * scale))));
    const QSize canvas(
        FDisplaySize.width() + 2 * PageMargin, FDisplaySize.height() + 2 * PageMargin);
    FCanvas->resize(canvas.expandedTo(viewport()->size()));
    if (FDisplaySize != previous) {
        FScaled = QPixmap();
        FShownReported = false;
    }
    FCanvas->update();
}

void TPreviewPageView::PaintPage(QWidget* Canvas)
{
    if (FPage.isNull())
        return;
    QPainter painter(Canvas);
    const QRect page(QPoint((Canvas->width() - FDisplaySize.width()) / 2,
                         (Canvas->height() - FDisplaySize.height()) / 2),
        FDisplaySize);
    // A thin shadow so that a white page stands out from the ground.
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 90));
    const qreal ratio = Canvas->devicePixelRatioF();
    const QSize device(static_cast<int>(std::lround(FDisplaySize.width() * ratio)),
        static_cast<int>(std::lround(FDisplaySize.height() * ratio)));
    // Comparing device pixels also catches a changed ratio: 400 wide at 1.5 needs 600. The scaling
    // must hit this size exactly, or every paint would scale again.
    if (FScaled.isNull() || FScaled.size() != device) {
        FScaled = QPixmap::fromImage(device == FPage.size()
                ? FPage
                : FPage.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        FScaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(page.topLeft(), FScaled);
    if (!FShownReported) {
        FShownReported = true;
        Q_EMIT PageShown();
    }
}

#include "PreviewPageView.moc"
