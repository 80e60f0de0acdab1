/*
 * Reads and writes string values under the program's key, turns them into switches, numbers and
 * window handles, and posts the change notice to windows whose handles are stored there. Nothing
 * is cached: each read or write uses a registry object of its own, so two calls in a row may give
 * different answers. A setter only stores its value; the caller sends the notice afterwards, so
 * that receivers read the new state.
 */
#include "addins/toolbar/BandSettings.h"

#include "core/Reg3rk.h"

namespace {

const QString ProgramKey = QStringLiteral("\\Software\\3RK\\Kelvane");

// A value of the program's key; `found` turns false when the key or the value is missing.
QString ReadValue(const QString& name, bool* found = nullptr)
{
    TRegistry registry;
    const bool open = registry.OpenKeyReadOnly(ProgramKey);
    // A value stored under a type other than string counts as missing, so callers fall back to
    // their defaults.
    const bool present = open && registry.GetDataType(name) == TRegDataType::rdString;
    if (found)
        *found = present;
    return present ? registry.ReadString(name) : QString();
}

HRESULT WriteValue(const QString& name, int digit)
{
    T3RKRegistry store(QStringLiteral("Kelvane"));
    return store.WriteSetting(name, QString::number(digit), true) ? S_OK : BandSettings::WriteFailed;
}

TWindowHandle HandleValue(const QString& name)
{
    bool ok = false;
    const TWindowHandle handle = ReadValue(name).trimmed().toULongLong(&ok);
    // Missing, empty or non-decimal text gives 0, which the callers take as no window.
    return ok ? handle : 0;
}

bool PostSettingsChanged(TWindowHandle window)
{
    // The message is posted, not sent: true means it was queued, not that the receiver has acted
    // on it.
    return window != 0 && PostMessage(window, RegisterWindowMessage(QStringLiteral("IE3RKNotify")),
                                      BandSettings::SettingsChangedCode, 0);
}

} // namespace

namespace BandSettings {

QString ProgramFile()
{
    return ReadValue(QStringLiteral("ExeFile"));
}

bool IsProgramInstalled()
{
    bool found = false;
    ReadValue(QStringLiteral("ExeFile"), &found);
    return found;
}

bool IsProgramRunning()
{
    return HandleValue(QStringLiteral("ApplicationHandle")) != 0;
}

int GetButtonCaptions()
{
    return ReadValue(QStringLiteral("BtnText")) == "1" ? CaptionsOn : CaptionsOff;
}

bool GetIEIntegration()
{
    // A missing value counts as on here, since only "0" turns it off; captions and clipboard
    // monitoring need an explicit "1".
    return ReadValue(QStringLiteral("IEInt")) != "0";
}

bool GetClipboardMonitoring()
{
    return ReadValue(QStringLiteral("URLClipboardMonitoring")) == "1";
}

int GetSpeedMode()
{
    return ReadValue(QStringLiteral("SpeedMode")).trimmed().toInt();
}

HRESULT SetButtonCaptions(int captions)
{
    return WriteValue(QStringLiteral("BtnText"), captions);
}

HRESULT SetIEIntegration(bool on)
{
    return WriteValue(QStringLiteral("IEInt"), on ? 1 : 0);
}

HRESULT SetClipboardMonitoring(bool on)
{
    return WriteValue(QStringLiteral("URLClipboardMonitoring"), on ? 1 : 0);
}

HRESULT SetSpeedMode(int mode)
{
    return WriteValue(QStringLiteral("SpeedMode"), mode);
}

bool NotifyProgramSettingsChanged()
{
    return PostSettingsChanged(HandleValue(QStringLiteral("ApplicationHandle")));
}

void NotifyOtherToolbars(TWindowHandle own)
{
    // "1180#2204#" gives 1180 and 2204; the empty part after the last '#' is skipped.
    const QStringList entries = ReadValue(QStringLiteral("IEBarHandle")).split('#', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const TWindowHandle window = entry.trimmed().toULongLong(&ok);
        if (ok && window != own)
            PostSettingsChanged(window);
    }
}

// A stale handle left by a crashed program takes no notice: the other bands must hear of the change
// then, as when no program runs.
bool NotifySettingsChanged(TWindowHandle own)
{
    if (IsProgramRunning() && NotifyProgramSettingsChanged())
        return true;
    NotifyOtherToolbars(own);
    return false;
}

void RegisterToolbarHandle(TWindowHandle own)
{
    T3RKRegistry store(QStringLiteral("Kelvane"));
    const QString list = store.ReadSetting(QStringLiteral("IEBarHandle"), true);
    // The closing '#' lets the next band append directly: "1180#" becomes "1180#2204#".
    store.WriteSetting(QStringLiteral("IEBarHandle"), list + QString::number(own) + '#', true);
}

} // namespace BandSettings
