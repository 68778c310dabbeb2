#pragma once

// The private temporary folder in which the pages of one preview are rendered.

#include <QString>

/**
 * A folder below the system's temporary folder, readable by the user alone, named
 * "mosaikor-vorschau-<process id>-XXXXXX". It is removed with everything in it when the object
 * goes or Remove is called, and at the latest when the program ends through exit() or the end
 * of main(). Folders of earlier runs whose program no longer runs (it crashed or was killed)
 * are removed when the next one is made, so none is left behind for good.
 *
 *     TPreviewFolder folder;
 *     if (!folder.IsValid()) ErrorDialog(folder.ErrorString());
 */
class TPreviewFolder
{
public:
    TPreviewFolder();
    ~TPreviewFolder();
    TPreviewFolder(const TPreviewFolder&) = delete;
    TPreviewFolder& operator=(const TPreviewFolder&) = delete;

    bool IsValid() const { return !FPath.isEmpty(); }
    // The folder's full path; empty when it could not be made or was removed.
    QString Path() const { return FPath; }
    // Why it could not be made, in German.
    QString ErrorString() const { return FError; }
    // Removes the folder and everything in it now. Nothing fails.
    void Remove() noexcept;

private:
    QString FPath;
    QString FError;
};

// The name every preview folder's name begins with.
QString PreviewFolderPrefix();

// Removes the preview folders of this process that are still there; runs by itself at the
// program's end.
void RemovePreviewFolders() noexcept;
