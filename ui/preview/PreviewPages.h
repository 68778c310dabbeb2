#pragma once

// The pages of one preview, as Ghostscript writes them into a folder.

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <set>

/**
 * The page pictures NAME-1.png, NAME-2.png, ... of a folder, each ready once its file is
 * complete. Several Ghostscript processes make the pages at once, so they come in any order:
 * while the rendering runs a timer looks for every page that has become ready, so nothing
 * waits for Ghostscript, and a later page can be shown while an earlier one is still being
 * made; RenderingEnded takes the last look. Only the pictures of the pages near the one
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

    // The pages known so far: up to the last one ready; those before it may not be ready yet.
    int Count() const { return FCount; }
    // Whether page Index (0 is the first) is ready to be shown; after the end every page that
    // is there counts as ready, also one that Ghostscript left unfinished.
    bool IsReady(int Index) const { return FReady.count(Index) != 0; }
    bool IsComplete() const { return FComplete; }

    // The picture of page Index (0 is the first), decoded from its file unless it is held; a
    // null image for an index outside 0..Count-1, a page not ready or a file that cannot be
    // read. The pictures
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
    // Pages have become ready; Count is the number of pages known now (it may be the same as
    // before when an earlier page became ready).
    void PagesAdded(int Count);
    // The rendering ended and every page is counted.
    void Completed(int Count);

private:
    void Look();
    // The page numbers (from 1) of the page files in the folder.
    std::set<int> PageFiles() const;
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
    std::set<int> FReady; // indexes of the pages ready
};
