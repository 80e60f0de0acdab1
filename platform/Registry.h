#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The two hives the program uses. Each lives in one file under $XDG_CONFIG_HOME/3RK/.
enum class TRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The kinds of data a value may hold.
enum class TRegDataType { rdUnknown, rdString, rdInteger };

// A registry of string and integer values under backslash-separated key paths, shared by every process
// of the user. The object holds only its root and the path of its open key, never an open file: every
// call reads the hive file, or rewrites it whole under an exclusive lock and replaces it atomically, so
// readers in other processes see either the old or the new file and writers never lose each other's
// changes. Key paths and value names compare without regard to case, and keep the case they were
// created with.
//
// A path that begins with "\" is taken from the root; any other path is relative to the open key.
// Calls that fail answer false, an empty text or 0; `ok` (when given) tells a value of another type or
// an unreadable hive from a missing value.
class TRegistry {
public:
    explicit TRegistry(TRootKey rootKey = TRootKey::HKEY_CURRENT_USER);
    virtual ~TRegistry();

    TRootKey RootKey() const { return Root; }
    void SetRootKey(TRootKey rootKey);

    // Opens a key; with canCreate a missing key (and its parents) is created first.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    // The open key's path from the root without a leading "\"; empty when the root is open.
    QString CurrentPath() const { return OpenPath; }
    bool HasOpenKey() const { return KeyOpen; }

    bool KeyExists(const QString& key) const;
    bool CreateKey(const QString& key);
    // Removes a key with its values and sub-keys.
    bool DeleteKey(const QString& key);
    QStringList GetKeyNames() const;

    // Value operations act on the open key (the root itself when none is open).
    bool ValueExists(const QString& name) const;
    TRegDataType GetDataType(const QString& name) const;
    QStringList GetValueNames() const;
    bool WriteString(const QString& name, const QString& value);
    // Writes many string values in one replace of the hive: all of them or, on failure, none. A name
    // given twice keeps its last value.
    bool WriteStrings(const QList<QPair<QString, QString>>& values);
    // A missing value reads as an empty text with ok true; a value of another type, or a hive file that
    // cannot be read, answers an empty text with ok false.
    QString ReadString(const QString& name, bool* ok = nullptr) const;
    bool WriteInteger(const QString& name, int value);
    int ReadInteger(const QString& name, bool* ok = nullptr) const;
    bool DeleteValue(const QString& name);

    // The file that holds a hive; its folder and the file are owner-only.
    static QString HiveFileName(TRootKey rootKey);

private:
    QString ResolvePath(const QString& key) const;

    TRootKey Root;
    QString OpenPath;
    bool KeyOpen = false;
};
