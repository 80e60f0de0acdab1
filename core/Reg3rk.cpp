/*
 * Sends each read, write or delete of a named string either to one INI section or to one registry
 * key of the current user, choosing anew on every call. The registry route opens the key, acts and
 * closes it again even when opening failed, so none of these calls leaves a key open. Delayed
 * writes build a second, short-lived store from copied strings and run the same batch write on it.
 */
#include "core/Reg3rk.h"

#include "platform/FileWriteQueue.h"

T3RKRegistry::T3RKRegistry(const QString& subKey, const QString& iniFileName, bool useIni)
    : TRegistry(TRootKey::HKEY_CURRENT_USER), SubKey(subKey.startsWith('\\') ? subKey : '\\' + subKey),
      KeyPath("\\Software\\3rk" + SubKey), UseIni(useIni)
{
    // In registry mode the given file name is dropped and Section stays empty.
    if (!UseIni)
        return;
    IniFileName = iniFileName;
    Section = SubKey;
    // Without a file to write, INI mode falls back to the registry for every call.
    if (!IniFileName.isEmpty())
        IniFile = std::make_unique<TIniFile>(IniFileName);
}

T3RKRegistry::~T3RKRegistry()
{
    CloseKey();
}

bool T3RKRegistry::WriteSetting(const QString& name, const QString& value, bool forceRegistry)
{
    if (UsesIniFile(forceRegistry))
        return IniFile->WriteString(Section, name, value);
    const bool written = OpenKey(KeyPath, true) && WriteString(name, value);
    CloseKey();
    return written;
}

bool T3RKRegistry::WriteSettings(const QList<QPair<QString, QString>>& values, bool forceRegistry)
{
    if (UsesIniFile(forceRegistry))
        return IniFile->WriteStrings(Section, values);
    const bool written = OpenKey(KeyPath, true) && WriteStrings(values);
    CloseKey();
    return written;
}

void T3RKRegistry::WriteSettingsLater(const QList<QPair<QString, QString>>& values)
{
    // The job captures copies and not `this`, so the store may be gone before the queue gets to
    // it.
    FileWriteQueue().Run([subKey = SubKey, iniFileName = IniFileName, useIni = UseIni, values] {
        return T3RKRegistry(subKey, iniFileName, useIni).WriteSettings(values);
    });
}

QString T3RKRegistry::ReadSetting(const QString& name, bool forceRegistry, bool* ok)
{
    // Preset because the INI branch returns without touching it; only the registry branch can turn
    // it false.
    if (ok)
        *ok = true;
    if (UsesIniFile(forceRegistry))
        return IniFile->ReadString(Section, name);
    QString value;
    if (OpenKey(KeyPath, true))
        value = ReadString(name, ok);
    else if (ok)
        *ok = false;
    CloseKey();
    return value;
}

bool T3RKRegistry::DeleteSetting(const QString& name)
{
    if (UsesIniFile(false)) {
        IniFile->DeleteKey(Section, name);
        return false;
    }
    const bool deleted = OpenKey(KeyPath, true) && DeleteValue(name);
    CloseKey();
    return deleted;
}
