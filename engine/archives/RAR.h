#pragma once

// Testing and unpacking RAR archives through libarchive. Users set the archive, the folder and optional
// entry lists, attach handlers and call Extract or Test; progress and errors come back through the
// handlers on the calling thread. The calls block: run them off the event loop.
//
// libarchive reads RAR archives but cannot decrypt them: an encrypted entry is reported with code 22 and
// not asked a password for. A multi-volume archive is read from its first volume on, through every
// volume found beside it (the volume handler hears of each); the comment handler gets a comment stored
// uncompressed in a RAR 4 archive (compressed comments cannot be read).

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

// The library's codes (RARErrorText gives their texts).
enum TRARCode {
    rarEndArchive = 10,
    rarNoMemory = 11,
    rarBadData = 12,
    rarBadArchive = 13,
    rarUnknownFormat = 14,
    rarOpen = 15,
    rarCreate = 16,
    rarClose = 17,
    rarRead = 18,
    rarWrite = 19,
    rarSmallBuffer = 20,
    rarEncrypted = 22,
};

// The header of one entry as the handlers see it.
struct TRARHeaderData {
    QString FileName;
    qint64 UnpSize = 0;
    bool Folder = false;
    bool Encrypted = false;
};

class TRAR {
public:
    QString ArchiveName;
    QStringList FilesToExtract; // empty: all
    QStringList FilesToTest;    // empty: all
    QString TargetDir;          // empty: the current folder
    // Set by the user to end the running operation before the next entry; the operation clears it.
    std::atomic<bool> Stop = false;

    // Every block unpacked (or tested); bytesSoFar counts the current entry. A result of -1 stops the entry.
    std::function<int(TRAR*, const char* data, qint64 size, qint64 bytesSoFar)> OnProcessData;
    std::function<int(TRAR*, const QString& volume, int mode)> OnVolumeChange;
    std::function<void(TRAR*, int code)> OnError;
    std::function<void(TRAR*, const QString& comment)> OnComment;
    std::function<void(TRAR*, const TRARHeaderData&)> OnExtracting;
    std::function<void(TRAR*, const TRARHeaderData&, bool ok)> OnExtract;
    std::function<void(TRAR*, const TRARHeaderData&)> OnTesting;
    std::function<void(TRAR*, const TRARHeaderData&, bool ok)> OnTested;
    std::function<void(TRAR*, const TRARHeaderData&, QString& password)> OnReqPassword;

    void SetFilesToExtract(const QStringList& names);
    void SetFilesToTest(const QStringList& names);

    // True when every processed entry succeeded.
    bool Extract();
    bool Test();

    // The library's message behind the last error code (empty when it gave none).
    QString LastMessage;

private:
    bool Run(bool extract);
    bool ProcessEntry(struct archive* reader, struct archive* writer, struct archive_entry* entry,
                      const TRARHeaderData& header, std::optional<quint32> storedCrc, bool extract,
                      int* code);
    void Error(int code);
    qint64 EntryBytes = 0;
};

QString RARErrorText(int code);
