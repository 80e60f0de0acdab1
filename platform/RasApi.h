#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The states a dial-up connection reports while it is made.
enum TRasConnState : int {
    rasOpenPort = 0,
    rasPortOpened = 1,
    rasConnectDevice = 2,
    rasDeviceConnected = 3,
    rasAllDevicesConnected = 4,
    rasAuthenticate = 5,
    rasAuthNotify = 6,
    rasAuthRetry = 7,
    rasAuthCallback = 8,
    rasAuthChangePassword = 9,
    rasAuthProject = 10,
    rasAuthLinkSpeed = 11,
    rasAuthAck = 12,
    rasReAuthenticate = 13,
    rasAuthenticated = 14,
    rasPrepareForCallback = 15,
    rasWaitForModemReset = 16,
    rasWaitForCallback = 17,
    rasProjected = 18,
    rasStartAuthentication = 19,
    rasCallbackComplete = 20,
    rasLogonNetwork = 21,
    rasInteractive = 4096,
    rasRetryAuthentication = 4097,
    rasCallbackSetByCaller = 4098,
    rasPasswordExpired = 4099,
    rasConnected = 8192,
    rasDisconnected = 8193,
};

using TRasHandle = quintptr;

// One entry's dial parameters as the phone book keeps them.
struct TRasDialParams {
    QString EntryName;
    QString PhoneNumber;
    QString CallbackNumber;
    QString UserName;
    QString Password;
    QString Domain;
};

struct TRasConnection {
    TRasHandle Handle = 0;
    QString EntryName;
};

// The system's dial-up service: its phone book, dialling, status and hang-up. Every call answers 0 on
// success and an error code otherwise. The dial notification may come from any thread, also from inside
// Dial itself; its receiver moves it to its own thread.
class IRasApi {
public:
    using TNotify = std::function<void(int state, int error)>;
    virtual ~IRasApi() = default;
    // False where the system has no dial-up service: the program's dial-up support then switches off.
    virtual bool Load() = 0;
    virtual int EnumEntries(QStringList& names) = 0;
    virtual int GetEntryDialParams(TRasDialParams& params, bool& hasPassword) = 0;
    virtual int SetEntryDialParams(const TRasDialParams& params, bool removePassword) = 0;
    virtual int Dial(const TRasDialParams& params, const TNotify& notify, TRasHandle& handle) = 0;
    virtual int HangUp(TRasHandle handle) = 0;
    virtual int GetConnectStatus(TRasHandle handle, int& state, int& error) = 0;
    virtual int EnumConnections(QList<TRasConnection>& connections) = 0;
    // False on systems without connection statistics.
    virtual bool HasConnectionStatistics() const = 0;
    virtual int GetConnectionStatistics(TRasHandle handle, quint32& bitsPerSecond) = 0;
    // The text of an error code; false when it cannot be read.
    virtual bool GetErrorString(int error, QString& text) = 0;
};

// This platform has no dial-up service: Load answers false and every call fails.
class TAbsentRasApi : public IRasApi {
public:
    static constexpr int NotAvailable = 711; // the service could not be started
    bool Load() override { return false; }
    int EnumEntries(QStringList& names) override;
    int GetEntryDialParams(TRasDialParams&, bool& hasPassword) override;
    int SetEntryDialParams(const TRasDialParams&, bool) override { return NotAvailable; }
    int Dial(const TRasDialParams&, const TNotify&, TRasHandle& handle) override;
    int HangUp(TRasHandle) override { return NotAvailable; }
    int GetConnectStatus(TRasHandle, int&, int&) override { return NotAvailable; }
    int EnumConnections(QList<TRasConnection>& connections) override;
    bool HasConnectionStatistics() const override { return false; }
    int GetConnectionStatistics(TRasHandle, quint32& bitsPerSecond) override;
    bool GetErrorString(int, QString&) override { return false; }
};

// Never null: the absent service when none is installed (tests install a scripted one).
IRasApi* RasApi();
void SetRasApi(IRasApi* api);
