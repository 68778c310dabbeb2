#pragma once

// The pictures and type names of the directory chooser's file-system models, made without
// looking into any file: one folder picture, one file picture, and the type named after the
// suffix ("EPS-Datei"). Qt's model asks for both on the user-interface thread for every entry
// it reads, and the desktop's own lookup (its MIME database and icon theme) made a folder of
// 10,000 entries stop the window for a third of a second.

#include <QAbstractFileIconProvider>
#include <QIcon>

class QWidget;

class TShellIconProvider : public QAbstractFileIconProvider
{
public:
    TShellIconProvider();

    QIcon icon(IconType Type) const override;
    QIcon icon(const QFileInfo& Info) const override;
    // "Ordner" for a folder; "PDF-Dokument", "SVG-Zeichnung" and "SVG-Zeichnung (gepackt)" for
    // the drawings the sheet renders; "<SUFFIX>-Datei" for another file with a suffix, else
    // "Datei".
    QString type(const QFileInfo& Info) const override;

private:
    QIcon FFolder;
    QIcon FFile;
};

// Keeps the selection of a view of the chooser as visible while the focus is elsewhere as it is
// with the focus, so the user always sees which folder or file is meant.
void KeepSelectionShown(QWidget* View);

// The one provider of the chooser's models. It lives to the end of the program, as long as any
// model that may still be reading.
TShellIconProvider* ShellIcons();
