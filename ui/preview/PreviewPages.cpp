#include "ui/preview/PreviewPages.h"

#include "job/targets/ghostscript/GhostscriptSink.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

namespace {

// The last chunk of every PNG file: length 0, type "IEND" and its fixed check sum.
constexpr char PngEnd[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', '\xAE', 'B', '`', '\x82' };
constexpr qint64 PngEndSize = sizeof PngEnd;

} // namespace

TPreviewPages::TPreviewPages(const QString& Folder, const QString& BaseName, QObject* Parent)
    : QObject(Parent)
    , FFolder(Folder)
    , FBaseName(BaseName)
{
    connect(&FTimer, &QTimer::timeout, this, &TPreviewPages::Look);
}

QString TPreviewPages::PageFileName(const QString& Folder, const QString& BaseName, int Page)
{
    // The PNG target names its pages; the preview looks for exactly those names.
    const QString target = Folder + QLatin1Char('/') + BaseName + QStringLiteral(".png");
    return QString::fromStdString(PngPageName(target.toStdString(), Page));
}

bool TPreviewPages::IsCompletePng(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 + PngEndSize)
        return false;
    if (!file.seek(file.size() - PngEndSize))
        return false;
    return file.read(PngEndSize) == QByteArray(PngEnd, PngEndSize);
}

void TPreviewPages::Watch(int PollMs)
{
    if (FComplete)
        return;
    FTimer.start(PollMs);
    Look();
}

std::set<int> TPreviewPages::PageFiles() const
{
    // The names the PNG target gives: BaseName-N.png, N without leading zeros.
    const QString prefix = FBaseName + QLatin1Char('-');
    const QString suffix = QStringLiteral(".png");
    std::set<int> pages;
    const QStringList names =
        QDir(FFolder).entryList({ prefix + QLatin1Char('*') + suffix }, QDir::Files);
    for (const QString& name : names) {
        bool number = false;
        const int page =
            name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&number);
        if (number && page > 0 && PageFileName(FFolder, FBaseName, page).endsWith(name))
            pages.insert(page);
    }
    return pages;
}

void TPreviewPages::Look()
{
    // Each Ghostscript process ends one page file before it begins its next; the processes'
    // pages come in any order.
    bool added = false;
    for (const int page : PageFiles()) {
        if (FReady.count(page - 1) == 0 && IsCompletePng(PageFileName(FFolder, FBaseName, page))) {
            FReady.insert(page - 1);
            FCount = std::max(FCount, page);
            added = true;
        }
    }
    if (added)
        Q_EMIT PagesAdded(FCount);
}

void TPreviewPages::RenderingEnded()
{
    if (FComplete)
        return;
    FTimer.stop();
    // A page that Ghostscript left unfinished still counts: it shows as a page that cannot be
    // read rather than hiding the pages after it.
    bool added = false;
    for (const int page : PageFiles()) {
        if (FReady.insert(page - 1).second) {
            FCount = std::max(FCount, page);
            added = true;
        }
    }
    FComplete = true;
    if (added)
        Q_EMIT PagesAdded(FCount);
    Q_EMIT Completed(FCount);
}

QImage TPreviewPages::Page(int Index)
{
    if (Index < 0 || Index >= FCount)
        return QImage();
    FCenter = Index;
    if (!IsReady(Index))
        return QImage();
    for (auto it = FHeld.begin(); it != FHeld.end();) {
        if (std::abs(it->first - Index) > FKeep)
            it = FHeld.erase(it);
        else
            ++it;
    }
    return Decode(Index);
}

void TPreviewPages::PreloadNeighbours()
{
    for (int index = FCenter - FKeep; index <= FCenter + FKeep; ++index) {
        if (index >= 0 && index < FCount && IsReady(index))
            Decode(index);
    }
}

QImage TPreviewPages::Decode(int Index)
{
    auto held = FHeld.find(Index);
    if (held != FHeld.end())
        return held->second;
    QImageReader reader(PageFileName(FFolder, FBaseName, Index + 1), "png");
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (FTurned)
        image = image.transformed(QTransform().rotate(90));
    image.setDevicePixelRatio(FRatio);
    FHeld.emplace(Index, image);
    return image;
}
