#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

bool MoveToTrash(const std::string& Path)
{
    // A trailing "/" would name the folder's contents for some file systems; trash the folder.
    // The trash of the home folder lies below the data folder, which a fresh home may lack;
    // Qt makes the trash itself but not the folders above it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    return QFile::moveToTrash(QDir::cleanPath(QString::fromStdString(Path)));
}
