#include "ui/chooser/ShellIconProvider.h"

#include "job/ContentKind.h"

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
    // their kinds; the list reads no file, so the ending decides here.
    const QString lower = suffix.toLower();
    auto kindName = [](TContentKind Kind) {
        const std::string_view name = ContentKindName(Kind);
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    };
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg")
        || lower == QLatin1String("jpe"))
        return kindName(TContentKind::Jpeg);
    if (lower == QLatin1String("png"))
        return kindName(TContentKind::Png);
    if (lower == QLatin1String("tif") || lower == QLatin1String("tiff"))
        return kindName(TContentKind::Tiff);
    if (lower == QLatin1String("pdf"))
        return kindName(TContentKind::Pdf);
    if (lower == QLatin1String("svg"))
        return kindName(TContentKind::Svg);
    if (lower == QLatin1String("svgz"))
        return kindName(TContentKind::Svg) + QStringLiteral(" (gepackt)");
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
