#include "platform/MountPoints.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QString>

bool IsMountPoint(const std::string& Path)
{
    const QFileInfo info(QString::fromStdString(Path));
    if (info.isSymLink() || !info.isDir())
        return false;
    // The mount table names bind mounts too, which a comparison of device numbers would miss.
    const QString canonical = info.canonicalFilePath();
    const QStorageInfo storage(canonical);
    return storage.isValid() && storage.rootPath() == canonical;
}
