/*
 * Answers for a system without dial-up and keeps the pointer that picks the service callers get.
 * The failing calls here still reset their list, flag, handle or speed, so no stale value is left.
 */
#include "platform/RasApi.h"

namespace {

IRasApi* CurrentApi = nullptr;

} // namespace

int TAbsentRasApi::EnumEntries(QStringList& names)
{
    names.clear();
    return NotAvailable;
}

int TAbsentRasApi::GetEntryDialParams(TRasDialParams&, bool& hasPassword)
{
    hasPassword = false;
    return NotAvailable;
}

int TAbsentRasApi::Dial(const TRasDialParams&, const TNotify&, TRasHandle& handle)
{
    handle = 0;
    return NotAvailable;
}

int TAbsentRasApi::EnumConnections(QList<TRasConnection>& connections)
{
    connections.clear();
    return NotAvailable;
}

int TAbsentRasApi::GetConnectionStatistics(TRasHandle, quint32& bitsPerSecond)
{
    bitsPerSecond = 0;
    return NotAvailable;
}

IRasApi* RasApi()
{
    static TAbsentRasApi absent;
    return CurrentApi ? CurrentApi : &absent;
}

void SetRasApi(IRasApi* api)
{
    // Only the pointer is kept, so the caller's object must outlive its use; null brings the
    // absent service back.
    CurrentApi = api;
}
