#pragma once

#include <QString>

#include "platform/Com.h"
#include "platform/WindowMessages.h"

// The settings a band reads and changes in the program's shared key, and the notices that tell the
// program or the other bands about a change. Every call opens the key, acts and closes it: the program
// and the bands of other browser windows change the same values.
namespace BandSettings {

// A writer's answer when the key cannot be written.
constexpr HRESULT WriteFailed = HRESULT(0x80040201);
constexpr int CaptionsOn = 1;
constexpr int CaptionsOff = 2;
constexpr int SpeedModeCount = 5;

// `ExeFile` as stored; empty when the key or the value is missing.
QString ProgramFile();
bool IsProgramInstalled();
// `ApplicationHandle` is a non-zero number.
bool IsProgramRunning();
// CaptionsOn or CaptionsOff.
int GetButtonCaptions();
bool GetIEIntegration();
bool GetClipboardMonitoring();
// The stored number as it stands (0 when missing or not a number).
int GetSpeedMode();

HRESULT SetButtonCaptions(int captions);
HRESULT SetIEIntegration(bool on);
HRESULT SetClipboardMonitoring(bool on);
HRESULT SetSpeedMode(int mode);

// "IE3RKNotify" code 100 to the program; false when it could not be handed over.
bool NotifyProgramSettingsChanged();
// The same notice to every band listed in `IEBarHandle` but `own`.
void NotifyOtherToolbars(TWindowHandle own);
// The program when it runs and takes the notice (true), otherwise the other bands (false).
bool NotifySettingsChanged(TWindowHandle own);
// Appends the band's window to `IEBarHandle`.
void RegisterToolbarHandle(TWindowHandle own);

constexpr qint64 SettingsChangedCode = 100;

} // namespace BandSettings
