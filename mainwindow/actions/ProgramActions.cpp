/*
 * Connects the program-wide commands (adding a download, home page, about, mail, help, show or
 * minimize) to the main window's host interface. RegisterProgramActions stores handlers that the
 * action list runs later; they hold the host by reference, so it must outlive them. Showing or
 * minimizing takes a longer path, because a one-time notice about the hot key may come first.
 */
#include "mainwindow/actions/ProgramActions.h"

#include <QAction>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/ProgramIdentity.h"
#include "mainwindow/intake/LinkIntake.h"
#include "platform/Shell.h"

namespace {

// The build's addresses of the makers; the query and the mail form are fixed.
constexpr const char* kHomePage = Maker::Site;
constexpr const char* kSupportMail = Maker::SupportMail;

void AddDownload(IProgramActionsHost& form)
{
    // The empty request opens the window with nothing filled in; without a link intake the command
    // does nothing.
    if (TLinkIntake* intake = form.LinkIntake())
        intake->OpenAddDownloadWindow(TAddDownloadRequest{});
}

// The first time the user puts the window away after the start, the hot key that brings it back is named.
void TellShowHotKeyOnce(IProgramActionsHost& form)
{
    T3RKRegistry* store = form.Registry();
    TProgrammOptions* options = ProgrammOptions();
    // The notice needs more than 15 on the window's timer, so at 15 it is still held back. Any
    // stored text under this setting means it has had its turn.
    if (!store || !options || form.TimerSeconds() <= 15 ||
        !store->ReadSetting(QStringLiteral("ShowMinimizeHotKeyInfo")).isEmpty())
        return;
    // Stored before the message opens, so that minimizing again while it waits does not bring up a
    // second one.
    store->WriteSetting(QStringLiteral("ShowMinimizeHotKeyInfo"), QStringLiteral("1"));
    const QString key = TProgrammOptions::HotKeyText(options->OpenCloseHK, false);
    if (key.isEmpty())
        return;
    form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14274),
                                                      ProgramIdentity::ApplicationTitle, key),
                            .Seconds = 60});
}

void ShowMinimize(IProgramActionsHost& form, TMainActionList::TSender sender)
{
    // Only a user's command on a visible window can lead to the notice; a hidden window or another
    // sender goes straight to the action.
    if (form.IsWindowShown() && sender == TMainActionList::ByUser) {
        TellShowHotKeyOnce(form);
        // The notice waited for its OK: the window may have gone meanwhile, and must not come back.
        if (!form.IsWindowShown())
            return;
    }
    form.ShowMinimizeAction();
}

} // namespace

void RegisterProgramActions(IProgramActionsHost& form, TMainActionList& actions)
{
    actions.Add(
        "AddDownloadAction", [&form](TMainActionList::TSender) { AddDownload(form); },
        [&form](QAction& action) {
            // Disabled while the options dialog is open or the add window already stands for an
            // empty request, the same one AddDownload sends. A missing intake does not disable it.
            const TLinkIntake* intake = form.LinkIntake();
            action.setEnabled(!form.IsOptionsDialogOpen() && !(intake && intake->ShowsAddWindowFor({})));
        });
    actions.Add("HomePageAction", [](TMainActionList::TSender) {
        // The pieces join into a query whose source value is "kv1".
        ShellOpenDocument(QString::fromLatin1(kHomePage) + "/?source=" + "kv" + "1");
    });
    actions.Add("AboutAction", [&form](TMainActionList::TSender) { form.OpenAboutWindow(); });
    actions.Add("EmailAction", [](TMainActionList::TSender) {
        ShellOpenDocument(QStringLiteral("mailto:") + kSupportMail);
    });
    actions
        .Add("ContentsAction",
             [&form](TMainActionList::TSender) {
                 // The topic is the help file's name, "::" and the page's path inside it.
                 form.ShowHelpTopic(QString::fromLatin1(ProgramIdentity::HelpFileName) + "::/index.htm");
             })
        ->setShortcut(QKeySequence(Qt::Key_F1));
    // The sender is passed on here, unlike in the commands above, because ShowMinimize treats the
    // user's own command differently.
    actions.SetRules("ShowMinimizeAction",
                     [&form](TMainActionList::TSender sender) { ShowMinimize(form, sender); }, {});
}
