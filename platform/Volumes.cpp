/*
 * Reads the kernel's mount table, sorts its entries into drives and network shares, and finds the
 * local folder of a network path. The table's text becomes entries, which DriveVolumes and
 * NetworkVolumes each filter by file system type; LocalPathOfShare then searches a list of such
 * volumes by their Source. No result is kept between calls, so a change in the mounts shows only
 * after the table has been read again.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <string_view>

namespace {

// The mount table writes blank, tab, newline and backslash as "\ooo".
std::string DecodeOctalEscapes(const std::string& Field)
{
    std::string out;
    out.reserve(Field.size());
    for (std::size_t i = 0; i < Field.size(); ++i) {
        // The bound keeps the three digits inside the text; a backslash without three digits after
        // it is copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, the blank.
        if (Field[i] == '\\' && i + 3 < Field.size()
            && std::isdigit(static_cast<unsigned char>(Field[i + 1]))
            && std::isdigit(static_cast<unsigned char>(Field[i + 2]))
            && std::isdigit(static_cast<unsigned char>(Field[i + 3]))) {
            const int value =
                (Field[i + 1] - '0') * 64 + (Field[i + 2] - '0') * 8 + (Field[i + 3] - '0');
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += Field[i];
        }
    }
    return out;
}

bool StartsWith(const std::string& Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0;
}

// The "/" right after Folder is required, so "/mnt/usb" is below "/mnt", but "/mnt2" and "/mnt"
// itself are not.
bool IsBelow(const std::string& Path, std::string_view Folder)
{
    return StartsWith(Path, Folder) && Path.size() > Folder.size() && Path[Folder.size()] == '/';
}

// File systems that hold no user's files: the kernel's own views, memory file systems,
// automounter placeholders.
bool IsVirtualFileSystem(const std::string& Type)
{
    static const std::array<std::string_view, 24> virtualTypes = { "proc", "sysfs", "devtmpfs",
        "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
        "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs", "overlay", "squashfs" };
    return std::find(virtualTypes.begin(), virtualTypes.end(), Type) != virtualTypes.end()
        || Type == "fuse.gvfsd-fuse" || Type == "fuse.portal";
}

std::string LastName(const std::string& Path)
{
    const std::size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// "smb-share:server=nas,share=bilder" -> "//nas/bilder"; other GVFS names as they stand.
std::string GvfsSource(const std::string& Name)
{
    if (!StartsWith(Name, "smb-share:"))
        return Name;
    std::string server;
    std::string share;
    // The 10 skips "smb-share:". The fields may come in either order, and those other than server
    // and share are ignored.
    std::stringstream fields(Name.substr(10));
    std::string field;
    while (std::getline(fields, field, ',')) {
        if (StartsWith(field, "server="))
            server = field.substr(7);
        else if (StartsWith(field, "share="))
            share = field.substr(6);
    }
    // The name kept here does not begin with "//", so LocalPathOfShare passes over such a volume.
    if (server.empty() || share.empty())
        return Name;
    return "//" + server + "/" + share;
}

// Picks by prefix the GVFS entries that lead to another machine; an entry with another scheme,
// such as "mtp:", is left out of the network volumes.
bool IsGvfsNetworkMount(const std::string& Name)
{
    static const std::array<std::string_view, 9> schemes = { "smb-share:", "smb-server:", "sftp:",
        "ftp:", "ftps:", "dav:", "davs:", "nfs:", "afp-volume:" };
    return std::any_of(schemes.begin(), schemes.end(),
        [&](std::string_view Scheme) { return StartsWith(Name, Scheme); });
}

std::string Lower(std::string Text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(Text.begin(), Text.end(), Text.begin(),
        [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Text;
}

} // namespace

std::vector<TMountEntry> ParseMountTable(const std::string& Text)
{
    std::vector<TMountEntry> entries;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source;
        std::string mountPoint;
        std::string type;
        if (!(fields >> source >> mountPoint >> type) || mountPoint.empty()
            || mountPoint.front() != '/')
            continue;
        // Decoded only after the line is split: a blank inside a name is still "\040" while the
        // fields are read, so "/media/My\040Disk" stays one field. Decoding the line first would
        // cut it in two.
        entries.push_back({ DecodeOctalEscapes(source), DecodeOctalEscapes(mountPoint),
            DecodeOctalEscapes(type) });
    }
    return entries;
}

std::vector<TMountEntry> ReadMountTable()
{
    // The kernel's table has no size on disk: read it to its end rather than by its size.
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMountTable(file.readAll().toStdString());
}

bool IsNetworkFileSystem(const std::string& Type)
{
    static const std::array<std::string_view, 11> networkTypes = { "cifs", "smb3", "smbfs", "nfs",
        "nfs4", "fuse.sshfs", "sshfs", "9p", "afs", "ceph", "fuse.rclone" };
    return std::find(networkTypes.begin(), networkTypes.end(), Type) != networkTypes.end();
}

std::vector<TVolume> DriveVolumes(const std::vector<TMountEntry>& Table)
{
    std::vector<TVolume> volumes;
    for (const TMountEntry& entry : Table) {
        if (IsVirtualFileSystem(entry.FileSystemType) || IsNetworkFileSystem(entry.FileSystemType))
            continue;
        const std::string& path = entry.MountPoint;
        if (!IsBelow(path, "/media") && !IsBelow(path, "/run/media") && !IsBelow(path, "/mnt"))
            continue;
        // A path mounted over more than once appears once, with the source of its first entry in
        // the table. One device mounted at two paths gives two volumes.
        const bool shown = std::any_of(volumes.begin(), volumes.end(),
            [&](const TVolume& Volume) { return Volume.Path == path; });
        if (!shown)
            volumes.push_back({ LastName(path), path, entry.Source });
    }
    return volumes;
}

std::vector<TVolume> NetworkVolumes(const std::vector<TMountEntry>& Table)
{
    std::vector<TVolume> volumes;
    for (const TMountEntry& entry : Table) {
        if (!IsNetworkFileSystem(entry.FileSystemType))
            continue;
        const bool shown = std::any_of(volumes.begin(), volumes.end(),
            [&](const TVolume& Volume) { return Volume.Path == entry.MountPoint; });
        // A network mount is named by its full source, such as "//nas/bilder", where a drive gets
        // just the last part of its path.
        if (!shown)
            volumes.push_back({ entry.Source, entry.MountPoint, entry.Source });
    }
    for (const TMountEntry& entry : Table) {
        if (entry.FileSystemType != "fuse.gvfsd-fuse")
            continue;
        // The daemon answers the listing of its own folder itself; the shares below it are
        // not touched.
        const QDir gvfs(QString::fromStdString(entry.MountPoint));
        const QStringList names =
            gvfs.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            const std::string text = name.toStdString();
            // The path keeps the entry's own name, since that is the folder on disk, while name
            // and source take the "//server/share" form. That form lets LocalPathOfShare match a
            // GVFS share like one from the mount table.
            if (IsGvfsNetworkMount(text))
                volumes.push_back(
                    { GvfsSource(text), entry.MountPoint + "/" + text, GvfsSource(text) });
        }
    }
    return volumes;
}

std::optional<std::string> LocalPathOfShare(
    const std::string& SharePath, const std::vector<TVolume>& Volumes)
{
    if (!StartsWith(SharePath, "//"))
        return std::nullopt;
    // The first volume that fits decides, so the order of Volumes matters when a share is mounted
    // twice.
    for (const TVolume& volume : Volumes) {
        if (!StartsWith(volume.Source, "//"))
            continue;
        std::string share = volume.Source;
        // Sources may end in "/"; without it the rest of the path starts with its own "/". The
        // limit of 2 keeps the leading "//".
        while (share.size() > 2 && share.back() == '/')
            share.pop_back();
        // Lower case serves only the comparison. The rest is cut from SharePath as given, because
        // folder names below the mount may depend on case: with "//nas/bilder" at "/mnt/b",
        // "//NAS/Bilder/Sub" gives "/mnt/b/Sub".
        if (SharePath.size() < share.size()
            || Lower(SharePath.substr(0, share.size())) != Lower(share))
            continue;
        const std::string rest = SharePath.substr(share.size());
        if (!rest.empty() && rest.front() != '/')
            continue; // "//nas/bilder2" is no path below "//nas/bilder"
        std::string local = volume.Path + rest;
        // "//nas/bilder/" gives the mount point without a trailing "/"; a path of "/" alone is
        // kept.
        while (local.size() > 1 && local.back() == '/')
            local.pop_back();
        return local;
    }
    return std::nullopt;
}
