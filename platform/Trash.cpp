#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

bool MoveToTrash(const std::string& Path)
{
    // The home folder's trash lies below the data folder, which a fresh home may lack. Qt
    // makes the trash itself but not the folders above it, and without a trash it moves the
    // entry into the working directory and reports success: so the data folder must be there.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    // A trailing "/" would name the folder's contents for some file systems; trash the folder.
    return QFile::moveToTrash(QDir::cleanPath(QString::fromStdString(Path)));
}
