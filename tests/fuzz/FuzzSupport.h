#pragma once

// Shared by the fuzz targets: one application object, a private scratch folder as HOME (nothing of the
// real user's is read or written) and the input as a file when the reader under test takes a path.

#include "platform/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

inline QTemporaryDir& Scratch()
{
    static QTemporaryDir* dir = [] {
        PlatformStartup();
        // In memory where possible: the readers' saves sync to disk, which would make each run slow.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                : QDir::tempPath();
        auto* made = new QTemporaryDir(base + "/kvfuzz-XXXXXX");
        qputenv("HOME", made->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (made->path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (made->path() + "/data").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (made->path() + "/cache").toLocal8Bit());
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return made;
    }();
    return *dir;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes bytes to a file of the scratch folder and answers its path.
inline QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = Scratch().filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// Splits the input at its first byte: the part before and after a position the byte chooses.
inline std::pair<QByteArray, QByteArray> Split(const QByteArray& input)
{
    if (input.isEmpty())
        return {};
    const qsizetype at = input.size() > 1 ? uchar(input[0]) % input.size() : 0;
    const QByteArray rest = input.mid(1);
    return {rest.left(at), rest.mid(at)};
}

} // namespace Fuzz
