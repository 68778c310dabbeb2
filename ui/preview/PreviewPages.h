#pragma once

// The pages of one preview, as Ghostscript writes them into a folder.

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>

/**
 * The page pictures NAME-1.png, NAME-2.png, ... of a folder, each counted once its file is
 * complete. While the rendering runs a timer looks for the next page, so nothing waits for
 * Ghostscript; RenderingEnded takes the last look. Only the pictures of the pages near the one
 * asked for last are held decoded; the others stay files until they are asked for.
 *
 *     TPreviewPages pages(folder, "seite");
 *     connect(&pages, &TPreviewPages::PagesAdded, ...);
 *     pages.Watch();
 */
class TPreviewPages : public QObject
{
    Q_OBJECT

public:
    TPreviewPages(const QString& Folder, const QString& BaseName, QObject* Parent = nullptr);

    // Folder/BaseName-Page.png; Page counts from 1.
    static QString PageFileName(const QString& Folder, const QString& BaseName, int Page);
    // Whether Path is a whole PNG file: it ends with the image-end chunk that a PNG writer
    // writes last.
    static bool IsCompletePng(const QString& Path);

    // Starts looking for pages every PollMs milliseconds.
    void Watch(int PollMs = 20);
    // No more pages will come: counts what the folder holds, stops looking, emits Completed.
    void RenderingEnded();

    // The pages found so far.
    int Count() const { return FCount; }
    bool IsComplete() const { return FComplete; }

    // The picture of page Index (0 is the first), decoded from its file unless it is held; a
    // null image for an index outside 0..Count-1 or a file that cannot be read. The pictures
    // held afterwards are those of Index and its neighbours within Keep pages. Each picture
    // gets the device pixel ratio set with SetDevicePixelRatio.
    QImage Page(int Index);
    // Decodes the pages within Keep of the one asked for last that are not held yet, so that
    // the next turn of the page finds its picture ready.
    void PreloadNeighbours();
    // The number of pictures held decoded now.
    int HeldPages() const { return static_cast<int>(FHeld.size()); }

    // How many pages on either side of the one asked for stay decoded (default 1).
    void SetKeep(int Pages) { FKeep = Pages; }
    void SetDevicePixelRatio(qreal Ratio) { FRatio = Ratio; }
    // Turns every picture a quarter clockwise when it is decoded: a landscape sheet is
    // rendered on upright paper, and turned it reads the way it is meant to.
    void SetTurned(bool Turned) { FTurned = Turned; }

Q_SIGNALS:
    // New pages were found; Count is the new number.
    void PagesAdded(int Count);
    // The rendering ended and every page is counted.
    void Completed(int Count);

private:
    void Look();
    QImage Decode(int Index);

    QString FFolder;
    QString FBaseName;
    QTimer FTimer;
    int FCount = 0;
    bool FComplete = false;
    int FKeep = 1;
    int FCenter = 0;
    qreal FRatio = 1.0;
    bool FTurned = false;
    std::map<int, QImage> FHeld;
};
