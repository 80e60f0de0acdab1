#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>

#include "support/TestEnv.h"

// The desktop's default programs seen only through the test's own home: the system's application folders
// and the running desktop's own tools stay out of what xdg-mime answers. Restores the environment after.
class TMimeDefaultsScope {
public:
    explicit TMimeDefaultsScope(const QString& home)
        : DataDirs(qgetenv("XDG_DATA_DIRS")), Desktop(qgetenv("XDG_CURRENT_DESKTOP")),
          Session(qgetenv("DESKTOP_SESSION"))
    {
        QDir().mkpath(home + "/system-data");
        qputenv("XDG_DATA_DIRS", (home + "/system-data").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
    }
    ~TMimeDefaultsScope()
    {
        Restore("XDG_DATA_DIRS", DataDirs);
        Restore("XDG_CURRENT_DESKTOP", Desktop);
        Restore("DESKTOP_SESSION", Session);
    }

    // What xdg-mime names as the type's default program ("" when none).
    static QString Default(const QString& mimeType)
    {
        QProcess process;
        process.start("xdg-mime", {"query", "default", mimeType});
        process.waitForFinished(5000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    // Another program's entry in the user's applications folder, made the type's default.
    static bool SetOtherDefault(const QString& entryName, const QString& mimeType)
    {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/applications/";
        QDir().mkpath(folder);
        const QByteArray entry =
            "[Desktop Entry]\nType=Application\nName=Other player\nExec=true %f\nMimeType=" +
            mimeType.toUtf8() + ";\n";
        if (!TestEnv::WriteFile(folder + entryName, entry))
            return false;
        return QProcess::execute("xdg-mime", {"default", entryName, mimeType}) == 0;
    }

private:
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray DataDirs, Desktop, Session;
};
