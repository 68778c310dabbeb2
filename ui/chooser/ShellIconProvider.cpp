#include "ui/chooser/ShellIconProvider.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPalette>
#include <QWidget>

TShellIconProvider::TShellIconProvider()
{
    const QFileIconProvider desktop;
    FFolder = desktop.icon(QFileIconProvider::Folder);
    FFile = desktop.icon(QFileIconProvider::File);
}

QIcon TShellIconProvider::icon(IconType Type) const
{
    return Type == Folder ? FFolder : Type == File ? FFile : QAbstractFileIconProvider::icon(Type);
}

QIcon TShellIconProvider::icon(const QFileInfo& Info) const
{
    return Info.isDir() ? FFolder : FFile;
}

QString TShellIconProvider::type(const QFileInfo& Info) const
{
    if (Info.isDir())
        return QStringLiteral("Ordner");
    const QString suffix = Info.suffix();
    if (suffix.isEmpty())
        return QStringLiteral("Datei");
    // The drawings the sheet takes besides EPS files, by the names the job's messages use.
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("pdf"))
        return QStringLiteral("PDF-Dokument");
    if (lower == QLatin1String("svg"))
        return QStringLiteral("SVG-Zeichnung");
    if (lower == QLatin1String("svgz"))
        return QStringLiteral("SVG-Zeichnung (gepackt)");
    return suffix.toUpper() + QStringLiteral("-Datei");
}

TShellIconProvider* ShellIcons()
{
    static TShellIconProvider provider;
    return &provider;
}

void KeepSelectionShown(QWidget* View)
{
    QPalette shown = View->palette();
    for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        shown.setColor(QPalette::Inactive, role, shown.color(QPalette::Active, role));
    View->setPalette(shown);
}
