/*
 * Runs mount table text through ParseMountTable and hands the entries to DriveVolumes and
 * NetworkVolumes, whose volumes LocalPathOfShare then searches. A fixed table keeps the expected
 * results independent of the machine. Only ReadMountTable looks at the real mounts, and the GVFS
 * test needs a real folder because the shares are its subfolders.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests rely on the order and number of these lines: twelve, of which the last has too few
// fields and is dropped, leaving 11 entries.
const char* const Table = "/dev/vda / ext4 rw,relatime 0 0\n"
                          "proc /proc proc rw 0 0\n"
                          "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                          "/dev/sdb1 /media/anna/USB\\040STICK vfat rw 0 0\n"
                          "/dev/sdc1 /run/media/anna/Fotos ext4 rw 0 0\n"
                          "/dev/sdd1 /mnt/backup btrfs rw 0 0\n"
                          "tmpfs /mnt/ram tmpfs rw 0 0\n"
                          "/dev/sde1 /srv/daten ext4 rw 0 0\n"
                          "//nas/Bilder /mnt/nas cifs rw 0 0\n"
                          "server:/export/home /net/home nfs4 rw 0 0\n"
                          "anna@host:/srv /home/anna/host fuse.sshfs rw 0 0\n"
                          "kaputte Zeile\n";

TEST(VolumesTest, TheMountTableIsReadWithItsEscapes)
{
    const std::vector<TMountEntry> entries = ParseMountTable(Table);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[3].Source, "/dev/sdb1");
    // The table writes a space as \040, octal for 32, because spaces separate its fields.
    EXPECT_EQ(entries[3].MountPoint, "/media/anna/USB STICK");
    EXPECT_EQ(entries[3].FileSystemType, "vfat");
    // The table of this process can be read and holds the root.
    bool root = false;
    for (const TMountEntry& entry : ReadMountTable())
        root = root || entry.MountPoint == "/";
    EXPECT_TRUE(root);
}

TEST(VolumesTest, DrivesAreTheRealFileSystemsBelowTheMediaFolders)
{
    const std::vector<TVolume> drives = DriveVolumes(ParseMountTable(Table));
    // Being below /mnt is not enough: /mnt/ram is a tmpfs and /mnt/nas a network mount. /srv/daten
    // is on a real device but outside the media folders.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].Name, "USB STICK");
    EXPECT_EQ(drives[0].Path, "/media/anna/USB STICK");
    EXPECT_EQ(drives[1].Path, "/run/media/anna/Fotos");
    EXPECT_EQ(drives[2].Path, "/mnt/backup");
}

TEST(VolumesTest, NetworkVolumesAreTheNetworkFileSystems)
{
    const std::vector<TVolume> shares = NetworkVolumes(ParseMountTable(Table));
    // The type decides, not the place: cifs, nfs4 and fuse.sshfs count wherever they are mounted.
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].Name, "//nas/Bilder");
    EXPECT_EQ(shares[0].Path, "/mnt/nas");
    EXPECT_EQ(shares[1].Path, "/net/home");
    EXPECT_EQ(shares[2].Path, "/home/anna/host");
    EXPECT_TRUE(NetworkVolumes(ParseMountTable("/dev/vda / ext4 rw 0 0\n")).empty());
}

TEST(VolumesTest, TheDesktopsGvfsMountsAreNetworkVolumes)
{
    QTemporaryDir gvfs;
    ASSERT_TRUE(gvfs.isValid());
    QDir(gvfs.path()).mkdir(QStringLiteral("smb-share:server=nas,share=musik"));
    QDir(gvfs.path()).mkdir(QStringLiteral("sftp:host=server"));
    // This folder is left out of the result: three folders, two volumes.
    QDir(gvfs.path()).mkdir(QStringLiteral("mtp:host=Telefon"));
    const std::string line =
        "gvfsd-fuse " + gvfs.path().toStdString() + " fuse.gvfsd-fuse rw 0 0\n";
    const std::vector<TVolume> shares = NetworkVolumes(ParseMountTable(line));
    ASSERT_EQ(shares.size(), 2u);
    // In the order of their names.
    EXPECT_EQ(shares[0].Name, "sftp:host=server");
    // The folder names set the order, "sftp" before "smb-share"; by the names shown, //nas/musik
    // would come first.
    EXPECT_EQ(shares[1].Name, "//nas/musik");
    EXPECT_EQ(shares[1].Path, gvfs.path().toStdString() + "/smb-share:server=nas,share=musik");
    // A share named as mount.cifs names it finds its GVFS folder too.
    EXPECT_EQ(LocalPathOfShare("//NAS/Musik/alben", shares),
        gvfs.path().toStdString() + "/smb-share:server=nas,share=musik/alben");
}

TEST(VolumesTest, ASharePathFindsItsMountedFolder)
{
    const std::vector<TVolume> shares = NetworkVolumes(ParseMountTable(Table));
    // Host and share match without regard to case, and what follows the share is appended to the
    // mount point: /2024/urlaub gives /mnt/nas/2024/urlaub. A match must end at a whole name, so
    // Bilder2 is not Bilder, and a single leading slash is no share.
    struct
    {
        const char* Share;
        const char* Local; // nullptr: not mounted
    } cases[] = {
        { "//nas/Bilder", "/mnt/nas" },
        { "//NAS/bilder/", "/mnt/nas" },
        { "//nas/Bilder/2024/urlaub", "/mnt/nas/2024/urlaub" },
        { "//nas/Bilder2", nullptr },
        { "//anderer/Bilder", nullptr },
        { "/nas/Bilder", nullptr },
    };
    for (const auto& c : cases) {
        const std::optional<std::string> local = LocalPathOfShare(c.Share, shares);
        if (c.Local) {
            // ASSERT ends the test here, so an empty optional is not dereferenced below.
            ASSERT_TRUE(local.has_value()) << c.Share;
            EXPECT_EQ(*local, c.Local) << c.Share;
        } else {
            EXPECT_FALSE(local.has_value()) << c.Share;
        }
    }
}

} // namespace
