/*
 * Answers questions about one dial-up connection by passing them to the object behind RasApi() and
 * turning its error codes, where 0 means success, into simple results. The constructor loads that
 * service once and keeps the outcome in Loaded, which guards the instance methods' calls to it.
 * Dial or FindRasConnection puts a handle into ConnectionHandle; IsDisconnected, GetConnectSpeed
 * and HangUp then work on it, and it returns to 0 once the line is hung up or found dropped.
 */
#include "core/MyRas.h"

#include "core/ExtFunc.h"

namespace {

constexpr int MaxErrorTextLength = 151;

} // namespace

TMyRas::TMyRas() : Loaded(RasApi()->Load()) {}

bool TMyRas::IsRasAvailable()
{
    return ::IsRasAvailable();
}

bool TMyRas::GetEntryNames(QStringList& names)
{
    names.clear();
    QStringList entries;
    if (!Loaded || RasApi()->EnumEntries(entries) != 0)
        return false;
    names = entries.mid(0, MaxEntries);
    return true;
}

bool TMyRas::GetEntryDialParams(const QString& entryName, QString& user, QString& password)
{
    if (!Loaded || entryName.isEmpty())
        return false;
    TRasDialParams params;
    params.EntryName = entryName;
    bool hasPassword = false;
    if (RasApi()->GetEntryDialParams(params, hasPassword) != 0)
        return false;
    user = params.UserName;
    password = params.Password;
    return true;
}

bool TMyRas::SetEntryDialParams(const QString& entryName, const QString& user, const QString& password)
{
    if (!Loaded || entryName.isEmpty())
        return false;
    TRasDialParams params;
    params.EntryName = entryName;
    bool hasPassword = false;
    // Reading the stored entry first keeps its other fields, such as the callback number, when the
    // login is written back. A failed read is passed over and the write is tried with default
    // fields.
    RasApi()->GetEntryDialParams(params, hasPassword);
    params.UserName = user;
    params.Password = password;
    return RasApi()->SetEntryDialParams(params, false) == 0;
}

bool TMyRas::Dial(const QString& entryName, const TNotify& notify, const QString& callbackNumber)
{
    if (!Loaded || entryName.isEmpty())
        return false;
    DialParams = TRasDialParams();
    DialParams.EntryName = entryName;
    bool hasPassword = false;
    if (RasApi()->GetEntryDialParams(DialParams, hasPassword) != 0)
        return false;
    if (DialParams.CallbackNumber.isEmpty() && !callbackNumber.isEmpty())
        DialParams.CallbackNumber = callbackNumber;
    ConnectionHandle = 0;
    TRasHandle handle = 0;
    const int error = RasApi()->Dial(DialParams, notify, handle);
    // The handle is kept even when the error is not 0, so HangUp can still release a failed
    // attempt.
    ConnectionHandle = handle;
    return error == 0;
}

void TMyRas::HangUp()
{
    if (Loaded && ConnectionHandle != 0)
        RasApi()->HangUp(ConnectionHandle);
    ConnectionHandle = 0;
}

bool TMyRas::IsDisconnected()
{
    if (!Loaded || ConnectionHandle == 0)
        return false;
    int state = 0;
    int error = 0;
    if (RasApi()->GetConnectStatus(ConnectionHandle, state, error) != 0)
        return false;
    // A state past rasDisconnected is believed only while the system lists at least one
    // connection; an empty list counts as a drop.
    if (state > rasDisconnected) {
        QList<TRasConnection> connections;
        if (RasApi()->EnumConnections(connections) != 0)
            return false;
        if (connections.isEmpty())
            state = rasDisconnected;
    }
    if (state != rasDisconnected)
        return false;
    ConnectionHandle = 0;
    return true;
}

int TMyRas::GetConnectSpeed()
{
    if (!Loaded || ConnectionHandle == 0 || !RasApi()->HasConnectionStatistics())
        return 0;
    quint32 bitsPerSecond = 0;
    if (RasApi()->GetConnectionStatistics(ConnectionHandle, bitsPerSecond) != 0)
        return 0;
    // Clamped because int cannot hold the upper half of quint32: 4294967295 becomes 2147483647,
    // not a negative number.
    return int(std::min<quint32>(bitsPerSecond, INT_MAX));
}

bool TMyRas::FindRasConnection(const QString& entryName, bool adopt)
{
    TRasHandle handle = 0;
    if (!Loaded || entryName.isEmpty() || !::FindRasConnection(handle, entryName))
        return false;
    if (adopt)
        ConnectionHandle = handle;
    return true;
}

QString TMyRas::ErrorText(int error)
{
    QString text;
    if (!RasApi()->GetErrorString(error, text))
        return {};
    return text.left(MaxErrorTextLength);
}
