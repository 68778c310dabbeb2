/*
 * Looks up a link's target through Qt's file information.
 */
#include "platform/Links.h"

#include <QFileInfo>

std::optional<std::string> SymbolicLinkTarget(const std::string& Path)
{
    const QFileInfo info(QString::fromStdString(Path));
    // For anything else symLinkTarget() would give an empty string.
    if (!info.isSymLink())
        return std::nullopt;
    return info.symLinkTarget().toStdString();
}
