#include "platform/Trash.h"

#include <QDir>
#include <QFile>

bool MoveToTrash(const std::string& Path)
{
    // A trailing "/" would name the folder's contents for some file systems; trash the folder.
    return QFile::moveToTrash(QDir::cleanPath(QString::fromStdString(Path)));
}
