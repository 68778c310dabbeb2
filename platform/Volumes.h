#pragma once

#include <optional>
#include <string>
#include <vector>

// The mounted volumes as the directory chooser shows them: the drives below the "Computer"
// node and the network shares below the "Netzwerk" node. Nothing here touches a mounted file
// system itself (no stat, no listing of a share), so a hanging network mount cannot stop it;
// only the desktop's GVFS folder, which its own daemon answers, is listed.

// One line of the kernel's mount table.
struct TMountEntry
{
    std::string Source; // "/dev/sdb1", "//server/share", "server:/export", "user@host:/dir"
    std::string MountPoint;
    std::string FileSystemType; // "ext4", "cifs", "nfs4", "fuse.sshfs", ...
};

// The entries of a mount table in the layout of /proc/self/mounts (octal escapes such as
// "\040" for a blank decoded); lines that are not such entries are passed over.
std::vector<TMountEntry> ParseMountTable(const std::string& Text);

// The mount table of this process; empty when it cannot be read.
std::vector<TMountEntry> ReadMountTable();

// A volume to show: its name in the tree and the folder that holds it.
struct TVolume
{
    std::string Name;
    std::string Path;
    std::string Source; // the mount's source, as the mount table gives it
};

// SMB/CIFS, NFS, SSHFS and the other file systems that live on another machine.
bool IsNetworkFileSystem(const std::string& FileSystemType);

// The mounts a user would call a drive: real (not virtual, not network) file systems mounted
// below /media, /run/media or /mnt, in the order of the table.
std::vector<TVolume> DriveVolumes(const std::vector<TMountEntry>& Table);

// The network mounts of the table, then the desktop's GVFS network mounts (the entries of
// the gvfsd-fuse folder, such as "smb-share:server=nas,share=bilder").
std::vector<TVolume> NetworkVolumes(const std::vector<TMountEntry>& Table);

// The local folder of a network path in the form mount.cifs writes a share
// ("//server/share/sub/dir"), when that share is mounted among Volumes: its mount point
// followed by the rest of the path. Server and share match without regard to case.
std::optional<std::string> LocalPathOfShare(
    const std::string& SharePath, const std::vector<TVolume>& Volumes);
