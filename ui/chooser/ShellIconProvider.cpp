#include "ui/chooser/ShellIconProvider.h"

#include "job/pieces/ContentKind.h"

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
    // The pictures and drawings the sheet takes by their usual endings, named as the job names
    // their kinds; the list reads no file, so the ending decides here. EPS and PostScript files
    // keep their endings' names.
    const TContentKind kind = ContentKindByEnding(Info.fileName().toStdString());
    if (kind != TContentKind::Unknown && kind != TContentKind::PostScript) {
        const std::string_view name = ContentKindName(kind);
        const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        return suffix.compare(QLatin1String("svgz"), Qt::CaseInsensitive) == 0
            ? text + QStringLiteral(" (gepackt)")
            : text;
    }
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
