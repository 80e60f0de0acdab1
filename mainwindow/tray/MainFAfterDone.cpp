// What runs when the queue has run empty (sound, balloon, the after-done prompt), and what the count-down
// notices carry out: quitting, hanging up, and the power actions.
#include "mainwindow/MainF.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/tray/MessageF.h"

namespace {

// How long the system is kept from its idle sleep after each request; asked again every minute.
constexpr int KeepAwakeSeconds = 90;

} // namespace

void TMainForm::AllDownloadsDone()
{
    AllDownloadsFinished();
}

void TMainForm::AllDownloadsFinished()
{
    QueueSound(2);
    TProgrammOptions& options = *OptionsObject;
    if (options.BaloonTrayAllDownloadComplete)
        ShowTrayBalloon(ApplicationTitle, InterfaceText(lsOptionsForm, 15427), 1, 10);
    if (options.AutoShutDown >= 1 || options.AutoHangUp || options.AutoQuit) {
        WasOfflineForAutoStart = false;
        WasOffline = false;
    }
    if (options.AutoShutDown >= 1) {
        PowerPrompt = options.AutoShutDown;
        ClearOnceOptionInt(options.AutoShutDownOnce, options.AutoShutDown);
    } else if (options.AutoHangUp) {
        HangUpPrompt = true;
        ClearOnceOption(options.AutoHangUpOnce, options.AutoHangUp);
    } else if (options.AutoQuit) {
        QuitPrompt = true;
        ClearOnceOption(options.AutoQuitOnce, options.AutoQuit);
    }
    if (StartedBySchedule)
        StopScheduledDownloads();
    BroadcastPluginEvent(QStringLiteral("kv_downloadall"), QString());
}

bool TMainForm::ClearOnceOptionInt(bool& once, int& option)
{
    if (!once)
        return false;
    once = false;
    option = 0;
    OptionsObject->SaveOptions();
    return true;
}

void TMainForm::RunCountdownAction(int action)
{
    // The notice counted down in its own event loop; the window may be on its way out.
    if (Destroyed)
        return;
    if (action == caHangUp || action == caHangUpAndExit)
        HangUpDialUp();
    if (action == caExit || action == caHangUpAndExit) {
        ExitActionExecute();
        return;
    }
    TPowerAction power;
    if (CountdownPowerAction(action, power))
        CarryOutPowerAction(power);
}

void TMainForm::CarryOutPowerAction(TPowerAction action)
{
    // The system ends the program without asking: everything of ours is on disk first, and a list that
    // could not be written keeps the computer on.
    bool saved = true;
    if (List) {
        saved = List->Save();
        List->Modified = List->Modified && !saved;
    }
    if (Destroyed)
        return;
    if (OptionsObject)
        saved = OptionsObject->SaveOptions() && saved;
    if (NodeList)
        saved = NodeList->SaveToFile() && saved;
    if (!saved) {
        qWarning("The program's state could not be saved: the power action is not carried out");
        return;
    }
    PowerControl()->RunPowerAction(action);
}

void TMainForm::KeepSystemAwake()
{
    PowerControl()->KeepAwake(KeepAwakeSeconds);
}

void TMainForm::ConfirmAfterDoneAction(const QString& question, bool& checked, bool& once)
{
    once = false;
    if (!checked)
        return;
    int answer = mrCancel;
    answer = ShowMessageDialog({.Kind = mkQuestion,
                                .Title = InterfaceText(lsGeneralMessages, 13200),
                                .Text = question,
                                .Seconds = 90,
                                .Buttons = QStringLiteral("RENAME REPLACE CANCEL"),
                                .DefaultButton = QStringLiteral("REPLACE"),
                                .YesCaption = InterfaceText(lsGeneralMessages, 13097),
                                .RenameCaption = InterfaceText(lsGeneralMessages, 13098)});
    if (answer == mrYes)
        once = true;
    else if (answer != mrNo)
        checked = false;
}
