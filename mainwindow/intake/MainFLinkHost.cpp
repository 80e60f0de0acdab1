/*
 * Carries out what the link intake asks of the main window, mostly by handing the request to the
 * form or to an object the form holds. The host keeps only a reference to the form, so a temporary
 * one made on the spot works as well as a lasting one. The form's parts that can be absent, such
 * as the tray area, the action list and the link lists, are tested first: without them a request
 * does nothing or answers false.
 */
#include "mainwindow/intake/MainFLinkHost.h"
#include "mainwindow/intake/NotAFileDialogs.h"

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/tray/MainFTray.h"

QWidget* TMainFormLinkHost::Window()
{
    return &Form;
}

T3RKRegistry* TMainFormLinkHost::SettingsStore()
{
    return Form.Registry();
}

TProgrammOptions* TMainFormLinkHost::Options()
{
    return Form.Options();
}

bool TMainFormLinkHost::PublishHandleInRegistry() const
{
    return Form.PublishHandleInRegistry;
}

QString TMainFormLinkHost::Argument(int index) const
{
    return Form.Argument(index);
}

// No explorer is made for the question: one that was never opened has no site to go to.
bool TMainFormLinkHost::ReuseSiteExplorerForUrl(const QString& url)
{
    ISiteExplorerWindow* explorer = Form.MadeSiteExplorer();
    return explorer && explorer->ReuseForUrl(url);
}

bool TMainFormLinkHost::WindowShown() const
{
    return Form.IsWindowShown();
}

bool TMainFormLinkHost::TaskbarCreated()
{
    return Form.TrayArea() && Form.TrayArea()->TaskbarCreated();
}

bool TMainForm::IsWindowShown() const
{
    // Qt counts a minimized window as visible, so the second test is needed.
    return isVisible() && !isMinimized();
}

void TMainForm::ShowMinimizeAction()
{
    // A temporary host does the work, so the form and the intake share one toggle.
    TMainFormLinkHost(*this).ShowMinimizeAction();
}

void TMainFormLinkHost::ShowMinimizeAction()
{
    // A toggle: with a usable tray, a first call hides the shown window and the next finds it not
    // shown and brings it back. A minimized window takes this branch too.
    if (!WindowShown()) {
        Form.showNormal();
        Form.raise();
        Form.activateWindow();
    } else if (Form.TrayUsable()) {
        // A hidden window has no taskbar button, so it is hidden only when the tray can be used;
        // otherwise it is minimized.
        Form.hide();
    } else {
        Form.showMinimized();
    }
}

// Downloads the hot key starts again open no progress window.
void TMainFormLinkHost::TemporaryStartStopAction()
{
    // Set before the action runs, so that whatever it starts already finds the hold at 1.
    Form.TemporaryStartHold = 1;
    if (TMainActionList* actions = Form.MainActionList())
        actions->Execute("TemporaryStartStopAction");
}

void TMainFormLinkHost::SpeedModeAction(int mode)
{
    Form.SetSpeedMode(mode);
}

void TMainFormLinkHost::AddingURLsAction(bool)
{
    if (TMainFormLinkLists* lists = Form.LinkLists())
        lists->AddingURLsAction();
}

void TMainFormLinkHost::StartAllAction()
{
    Form.StartAllAction();
}

void TMainFormLinkHost::StopAllAction()
{
    Form.StopAllAction();
}

void TMainFormLinkHost::ExitAction()
{
    Form.ExitActionExecute();
}

void TMainFormLinkHost::ReloadSettings()
{
    if (TProgrammOptions* options = Form.Options())
        options->LoadOptions();
}

void TMainFormLinkHost::BroadcastSettingsChanged()
{
    Form.BroadcastSettingsChanged();
}

void TMainFormLinkHost::ReplaySpeedToBand(TWindowHandle band)
{
    Form.ReplaySpeedGraph(band);
}

void TMainFormLinkHost::MarkUserActive(int holdSeconds)
{
    Form.UserActive = true;
    Form.ActivityHold = holdSeconds;
}

bool TMainFormLinkHost::ImportPartFile(const QString& path)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::ImportPartFile(path);
}

void TMainFormLinkHost::ParseUrlList(const QString& text)
{
    Form.ParseUrlListText(text);
}

void TMainFormLinkHost::OpenCommandLineFile(const QString& file, const QString& second)
{
    if (TMainFormLinkLists* lists = Form.LinkLists())
        lists->OpenListOrLinkFile(file, second, false);
}

// Shown without waiting, so that the sender's message is answered at once.
void TMainFormLinkHost::ReportUnreadableFile(const QString& path)
{
    Form.ShowMessageDialog({.Kind = mkError,
                            .Text = Form.InterfaceText(lsUserMessages, 14211).replace("%1", path),
                            .Seconds = 60,
                            .NonModal = true});
}

void TMainFormLinkHost::RaisePluginEvent(const QString& event, const QString& parameters)
{
    Form.BroadcastPluginEvent(event, parameters);
}

void TMainFormLinkHost::SetClipboardText(const QString& text)
{
    Form.ClipboardText = text;
}

bool TMainFormLinkHost::PlayFlvFile(const QString& path, const QString& sourceURL)
{
    return Form.PlayFlvFile(path, sourceURL);
}

bool TMainFormLinkHost::PassUrlToNotAFileDialog(const QString& url)
{
    return Form.NotAFileDialogRegister().PassUrl(url);
}
