#pragma once

// The file list of the directory chooser: the files (no folders) of one folder, sorted by
// name, in a report view with the columns name, size, type and date, read by Qt's file-system
// model. A file can be renamed in place (F2, or a click on the selected name); a refused
// rename shows the system's reason.

#include <QTreeView>

class QFileSystemModel;

class TShellListView : public QTreeView
{
    Q_OBJECT

public:
    explicit TShellListView(QWidget* Parent = nullptr);

    // Shows the files of Folder; an empty Folder (a virtual node) shows none.
    void ShowFolder(const QString& Folder);
    const QString& Folder() const { return FFolder; }

    // Hidden files (names beginning with ".") are listed or not.
    void SetShowHidden(bool Show);
    // Zip archives are listed as files, or left out.
    void SetZipAsFiles(bool Value);

    // The width of the letter "X" in the view's font, and the view's width in such units.
    int XWidth() const;
    int WidthInX() const;
    // Sets the four columns' widths in units of XWidth().
    void SetColumnWidthsInX(int Name, int Size, int Type, int Date);

    QFileSystemModel* FileModel() const { return FFiles; }
    // The number of files shown now.
    int FileCount() const;
    // The row of the file Name shown now; invalid when it is not listed.
    QModelIndex IndexOfFile(const QString& Name) const;

    // Renames the file at Index, which must be a file of the folder shown (anything else is
    // refused and left alone), to NewName in the same folder; an existing entry of that name
    // is never replaced. A refusal shows the reason in an error message. True when renamed.
    bool RenameFile(const QModelIndex& Index, const QString& NewName);
    // A name is being edited in place.
    bool Renaming() const { return state() == EditingState; }

private:
    // Hides the rows that are not to be shown (folders, zip archives, everything for a virtual
    // node).
    void HideRows(int First, int Last);
    void HideAllRows();

    QFileSystemModel* FFiles = nullptr;
    QString FFolder;
    bool FZipAsFiles = false;
};
