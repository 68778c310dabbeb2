#pragma once

// The page area of the preview window: one page picture, fitted into the area or at its
// natural size, on a grey ground, with scroll bars where it is larger than the area.

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QSize>
#include <QString>

class QLabel;

// How the page is fitted into the area: all of it ("Ganze Seite"), its width ("Seitenbreite"),
// or one picture pixel on one screen pixel ("100 %"; the pages are rendered at the screen's
// resolution, so this is the paper's own size).
enum class TPreviewZoom { WholePage, PageWidth, Actual };

class TPreviewPageView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TPreviewPageView(QWidget* Parent = nullptr);

    // Shows Page; a null image shows Text instead (a page still to come, a failure).
    void SetPage(const QImage& Page);
    void SetText(const QString& Text);
    // The text shown while there is no page.
    QString Text() const;
    bool HasPage() const { return !FPage.isNull(); }
    // The picture shown, as it was given.
    QImage Page() const { return FPage; }

    TPreviewZoom Zoom() const { return FZoom; }
    void SetZoom(TPreviewZoom Zoom);

    // The size of the page on the screen, in the widget's pixels; empty without a page.
    QSize PageDisplaySize() const { return FDisplaySize; }

    // The page's gap to the edges of the area, in pixels.
    static constexpr int PageMargin = 10;

Q_SIGNALS:
    // The page has been painted after it was set or its size changed.
    void PageShown();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TPreviewCanvas;
    void LayOut();
    void PaintPage(QWidget* Canvas);

    class TPreviewCanvas* FCanvas = nullptr;
    QLabel* FTextLabel = nullptr;
    QImage FPage;
    QPixmap FScaled; // the page at its display size in device pixels, made when first painted
    QSize FDisplaySize;
    TPreviewZoom FZoom = TPreviewZoom::WholePage;
    bool FShownReported = false;
};
