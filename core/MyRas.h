#pragma once

#include <QString>
#include <QStringList>

#include "platform/RasApi.h"

// The program's dial-up wrapper over the system's dial-up service: the phone book's entries and their
// logins, dialling, hanging up, watching the connection and its speed. Every call is guarded: failures
// answer false, 0 or an empty list.
class TMyRas {
public:
    static constexpr int MaxEntries = 31;
    using TNotify = IRasApi::TNotify;

    TMyRas();
    // The dial-up service exists on this computer.
    static bool IsRasAvailable();
    bool IsLoaded() const { return Loaded; }

    bool GetEntryNames(QStringList& names);
    bool GetEntryDialParams(const QString& entryName, QString& user, QString& password);
    bool SetEntryDialParams(const QString& entryName, const QString& user, const QString& password);
    // Starts dialling the entry with its stored login; the notification reports each state and error.
    bool Dial(const QString& entryName, const TNotify& notify, const QString& callbackNumber);
    void HangUp();
    // Asked while a connection is held: true (and the handle forgotten) once it has dropped.
    bool IsDisconnected();
    // Bits per second of the connection; 0 without one or when it cannot be read.
    int GetConnectSpeed();
    // An active connection of that entry, adopted as this object's own; false when none is up.
    bool FindRasConnection(const QString& entryName, bool adopt = true);
    bool HasConnection() const { return ConnectionHandle != 0; }
    // The text of a dial-up error code; empty when it cannot be read.
    static QString ErrorText(int error);

    TRasDialParams DialParams;
    TRasHandle ConnectionHandle = 0;

private:
    bool Loaded = false;
};
