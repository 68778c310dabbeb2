/*
 * Asks Qt for a standard location and hands it on only if a folder exists there, so a missing one
 * gives the empty text.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

static std::string ExistingFolder(QStandardPaths::StandardLocation Location)
{
    const QString path = QStandardPaths::writableLocation(Location);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(path).toStdString();
}

std::string UserDocumentsFolder() { return ExistingFolder(QStandardPaths::DocumentsLocation); }

std::string UserConfigFolder() { return ExistingFolder(QStandardPaths::GenericConfigLocation); }
