#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "platform/RasApi.h"

// A scriptable dial-up service, installed for its lifetime: a phone book, dial results the test chooses,
// and the notifications the test sends when it likes (Report). It records every dial and hang-up.
class TFakeRasApi : public IRasApi {
public:
    TFakeRasApi() : Previous(RasApi()) { SetRasApi(this); }
    ~TFakeRasApi() override { SetRasApi(Previous); }
    TFakeRasApi(const TFakeRasApi&) = delete;
    TFakeRasApi& operator=(const TFakeRasApi&) = delete;

    bool Load() override { return Available; }
    int EnumEntries(QStringList& names) override
    {
        names = Entries;
        return 0;
    }
    int GetEntryDialParams(TRasDialParams& params, bool& hasPassword) override
    {
        if (!Stored.contains(params.EntryName) && !Entries.contains(params.EntryName))
            return 623; // no such entry
        const TRasDialParams stored = Stored.value(params.EntryName, params);
        params = stored;
        hasPassword = !stored.Password.isEmpty();
        return 0;
    }
    int SetEntryDialParams(const TRasDialParams& params, bool) override
    {
        Stored[params.EntryName] = params;
        return 0;
    }
    int Dial(const TRasDialParams& params, const TNotify& notify, TRasHandle& handle) override
    {
        Dialled << params;
        Notify = notify;
        if (!DialResults.isEmpty() && DialResults.first() != 0)
            return DialResults.takeFirst();
        if (!DialResults.isEmpty())
            DialResults.removeFirst();
        handle = ++LastHandle;
        States[handle] = rasOpenPort;
        return 0;
    }
    int HangUp(TRasHandle handle) override
    {
        HungUp << handle;
        States[handle] = rasDisconnected;
        Connections.removeIf([handle](const TRasConnection& c) { return c.Handle == handle; });
        return 0;
    }
    int GetConnectStatus(TRasHandle handle, int& state, int& error) override
    {
        error = 0;
        state = States.value(handle, rasDisconnected);
        return 0;
    }
    int EnumConnections(QList<TRasConnection>& connections) override
    {
        connections = Connections;
        return 0;
    }
    bool HasConnectionStatistics() const override { return true; }
    int GetConnectionStatistics(TRasHandle, quint32& bitsPerSecond) override
    {
        bitsPerSecond = Speed;
        return 0;
    }
    bool GetErrorString(int error, QString& text) override
    {
        if (!ErrorTexts.contains(error))
            return false;
        text = ErrorTexts[error];
        return true;
    }

    // The service reports a state of the last dial; a connected state also makes the line active.
    void Report(int state, int error = 0)
    {
        States[LastHandle] = state;
        if (state == rasConnected)
            Connections << TRasConnection{LastHandle,
                                          Dialled.isEmpty() ? QString() : Dialled.last().EntryName};
        if (Notify)
            Notify(state, error);
    }

    // The line drops without a word: its status is no longer known and no connection is listed.
    void Drop()
    {
        States[LastHandle] = 9999;
        Connections.clear();
    }

    bool Available = true;
    QStringList Entries;
    QHash<QString, TRasDialParams> Stored;
    QList<int> DialResults; // answers of the next Dial calls (0 accepted); empty: accepted
    QHash<int, QString> ErrorTexts;
    quint32 Speed = 0;
    QList<TRasConnection> Connections;
    QList<TRasDialParams> Dialled;
    QList<TRasHandle> HungUp;
    TNotify Notify;
    TRasHandle LastHandle = 0;
    QHash<TRasHandle, int> States;

private:
    IRasApi* Previous;
};
