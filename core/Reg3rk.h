#pragma once

#include <QString>
#include <memory>

#include "platform/IniFile.h"
#include "platform/Registry.h"

// Start-up values decided once by the pre-start check and read by the settings code.
// PortableMode: a "portable.txt" lies in the program folder; the settings then live in IniFileName.
inline bool PortableMode = false;
// The program's path with the extension ".ini" in portable mode, empty otherwise.
inline QString IniFileName;
// In portable mode the folder that holds the program folder, without a trailing separator.
inline QString PortableRoot;
// The portable root of the previous portable run, as read from the settings (empty when unknown).
inline QString KVDLast;

// The settings store: every setting and hand-off value of the program, all strings. In the normal mode
// they live in the current user's registry under "\Software\3rk\<SubKey>"; in portable mode in the
// section "\<SubKey>" of the INI file. Each call opens, acts and closes, so any number of stores may exist
// at once and share the values only through the registry or the file.
class T3RKRegistry : public TRegistry {
public:
    // subKey gains a leading "\" when it lacks one. In INI mode without a usable file name the store
    // falls back to the registry (UseIni stays set, IniFile stays empty).
    explicit T3RKRegistry(const QString& subKey, const QString& iniFileName = QString(), bool useIni = false);
    ~T3RKRegistry() override;

    // INI mode (and not forceRegistry): writes into the section and answers true. Otherwise writes a
    // string value under KeyPath, creating the key; false when the key cannot be opened.
    bool WriteSetting(const QString& name, const QString& value, bool forceRegistry = false);
    // Writes many values as WriteSetting does, but in one replace of the registry or INI file: all of
    // them or, when the write fails, none.
    bool WriteSettings(const QList<QPair<QString, QString>>& values, bool forceRegistry = false);
    // WriteSettings on the file-write queue, for values the event loop does not read back soon: the
    // replace waits for the disk off the loop, and a failure goes unreported.
    void WriteSettingsLater(const QList<QPair<QString, QString>>& values);
    // The value, empty when never written. In registry mode the key is created when missing. `ok` turns
    // false for a registry value of another type or an unreadable registry file (the settings object
    // then resets itself); a missing value is no failure.
    QString ReadSetting(const QString& name, bool forceRegistry = false, bool* ok = nullptr);
    // INI mode: removes the name from the section and answers false whatever happened. Registry mode:
    // answers whether the value was deleted.
    bool DeleteSetting(const QString& name);

    QString SubKey;
    QString KeyPath;
    std::unique_ptr<TIniFile> IniFile;
    bool UseIni = false;
    QString IniFileName;
    QString Section;

private:
    bool UsesIniFile(bool forceRegistry) const { return UseIni && IniFile && !forceRegistry; }
};
