#pragma once

// A home folder of its own for the tests of the directory chooser: HOME and the XDG folders
// point into a temporary folder (desktop "Schreibtisch", documents "Dokumente", the trash below
// .local/share), so that the tests meet real folder trees and touch nothing of the user's.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace testutil {

class TTempHome
{
public:
    TTempHome()
    {
        EXPECT_TRUE(FDir.isValid());
        FHome = QDir::cleanPath(FDir.path()) + QStringLiteral("/home");
        Set("HOME", FHome);
        Set("XDG_CONFIG_HOME", FHome + QStringLiteral("/.config"));
        Set("XDG_DATA_HOME", FHome + QStringLiteral("/.local/share"));
        MakeDir(QStringLiteral(".config"));
        MakeDir(QStringLiteral("Schreibtisch"));
        MakeDir(QStringLiteral("Dokumente"));
        QFile dirs(FHome + QStringLiteral("/.config/user-dirs.dirs"));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    }
    ~TTempHome()
    {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }
    TTempHome(const TTempHome&) = delete;
    TTempHome& operator=(const TTempHome&) = delete;

    const QString& Home() const { return FHome; }
    QString Path(const QString& Relative) const { return FHome + QLatin1Char('/') + Relative; }
    QString Desktop() const { return Path(QStringLiteral("Schreibtisch")); }
    QString Documents() const { return Path(QStringLiteral("Dokumente")); }
    QString Trash() const { return Path(QStringLiteral(".local/share/Trash")); }

    // Makes the folder (and the ones above it) below the home folder; returns its path.
    QString MakeDir(const QString& Relative) const
    {
        const QString path = Path(Relative);
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return path;
    }
    QString MakeFile(const QString& Relative, const QByteArray& Content = "x") const
    {
        const QString path = Path(Relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(Content);
        return path;
    }

private:
    void Set(const char* Name, const QString& Value)
    {
        FSaved.emplace_back(Name, qEnvironmentVariableIsSet(Name) ? qgetenv(Name) : QByteArray());
        qputenv(Name, Value.toLocal8Bit());
    }

    QTemporaryDir FDir;
    QString FHome;
    std::vector<std::pair<const char*, QByteArray>> FSaved;
};

} // namespace testutil
