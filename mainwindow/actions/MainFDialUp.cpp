// Dial-up support of the main window: the connection is dialled when a download needs it, the waiting
// downloads go on or stop with its result, and "is the connection ready" answers for the engines.
#include "mainwindow/MainF.h"

#include <QTimer>

#include "core/MyRas.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "mainwindow/actions/DialUpF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "platform/Shell.h"
#include "platform/WindowMessages.h"

namespace {

// The unlimited number of redials.
constexpr int UnlimitedRedials = 100000000;

} // namespace

bool TMainForm::InitDialUp()
{
    if (!DialUpSupport && TMyRas::IsRasAvailable()) {
        DialUpSupport = std::make_unique<TMyRas>();
        return true;
    }
    if (!DialUpSupport && OptionsObject)
        OptionsObject->UseDialUp = false;
    return false;
}

TDialUpForm* TMainForm::DialUpWindowForDialing()
{
    if (!DialUpSupport)
        return nullptr;
    if (!DialUpForm) {
        DialUpForm = new TDialUpForm(this);
        DialUpForm->OnConnected = [this] { DialUpConnected(); };
        DialUpForm->OnGaveUp = [this] { DialUpFailed(); };
    }
    return DialUpForm;
}

void TMainForm::Dial()
{
    if (!DialUpSupport || !OptionsObject)
        return;
    const TProgrammOptions& options = *OptionsObject;
    DialUpWindowForDialing();
    if (DialUpForm->isVisible() || options.DialUpConnectionName.isEmpty())
        return;
    DialUpForm->Dial(options.DialUpConnectionName, DialUpSupport.get(),
                     options.DialUpUseNumberRedialsNotLimited ? UnlimitedRedials
                                                              : options.DialUpNumberRedials,
                     options.DialUpPauseBetweenRedial, options.GetCallBackNumber());
}

void TMainForm::DialUpFailed()
{
    if (TDownloadFileData* update = UpdateWindowDownload(); update && update->Engine)
        update->Engine->CancelConnectionWait();
    if (List)
        List->CancelConnectionWait();
}

void TMainForm::DialUpConnected()
{
    if (TDownloadFileData* update = UpdateWindowDownload(); update && update->Engine)
        update->Engine->ConnectionEstablished();
    if (List)
        List->ConnectionEstablished();
    if (Intake)
        SendNotifyMessage(Intake->Handle(), RegisterWindowMessage(QStringLiteral("KV_connect")), 0, 0);
}

void TMainForm::HangUpDialUp()
{
    if (DialUpForm && DialUpForm->isVisible())
        DialUpForm->close();
    if (DialUpSupport)
        DialUpSupport->HangUp();
}

bool TMainForm::IsConnectionReady() const
{
    if (!ShellHasDefaultRoute())
        return false;
    const TProgrammOptions* options = OptionsObject;
    if (options && options->UseDialUp && !options->DontConnectIfOtherConnectionActive)
        return DialUpSupport && DialUpSupport->FindRasConnection(options->DialUpConnectionName, false);
    return true;
}

bool TMainForm::DialForConnection()
{
    const TProgrammOptions* options = OptionsObject;
    if (!options || !options->UseDialUp || !DialUpSupport || options->DialUpConnectionName.isEmpty() ||
        IsConnectionReady())
        return false;
    // The line is up but the computer has no route: dialling again would not help.
    if (DialUpSupport->FindRasConnection(options->DialUpConnectionName, false))
        return false;
    // Dialling may report at once that it gave up, which pauses downloads: not inside the asking engine.
    QTimer::singleShot(0, this, [this] { Dial(); });
    return true;
}
