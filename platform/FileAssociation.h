#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// The desktop's default program for a file type, kept in the user's mime-apps lists and reached through
// xdg-mime. A program claims a type by a desktop entry of its own in $XDG_DATA_HOME/applications.
struct TFileTypeClaim {
    QString MimeType;      // "video/x-flv"
    QString EntryName;     // our desktop entry's file name, "name.desktop"
    QString Title;         // the entry's Name
    QString Program;       // the program file that opens the type
    QStringList Arguments; // put before the file's field code
};

// Where our entry of that name lives.
QString FileTypeEntryPath(const QString& entryName);
// Writes the entry that opens the claim's type with its program; false when it could not be written.
bool WriteFileTypeEntry(const TFileTypeClaim& claim);

// Asks the desktop for the type's default program; when there is none, writes our entry and makes it
// the default. Runs on the event loop (each step a short-lived xdg-mime with a time limit), so that the
// window that asks is not held up; the answer comes once, to `done`: whether a program other than ours
// owns the type. A missing or hanging xdg-mime counts as nobody else owning it.
class TFileTypeOwnerCheck : public QObject {
public:
    explicit TFileTypeOwnerCheck(TFileTypeClaim claim, QObject* parent = nullptr);
    ~TFileTypeOwnerCheck() override;
    void Start(std::function<void(bool ownedByOther)> done);
    bool Finished() const { return Done == nullptr && Started; }

    static constexpr int StepTimeoutMs = 3000;

private:
    void RunXdgMime(const QStringList& arguments, std::function<void(bool ok, const QString& out)> next);
    void OnDefault(bool ok, const QString& current);
    void Answer(bool ownedByOther);

    TFileTypeClaim Claim;
    std::function<void(bool)> Done;
    QProcess* Process = nullptr;
    bool Started = false;
};
