#include "mainwindow/actions/ProgramActions.h"

#include <QAction>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkHost.h"
#include "platform/Shell.h"

namespace {

// The build's addresses of the makers; the query and the mail form are fixed.
constexpr const char* kHomePage = Maker::Site;
constexpr const char* kSupportMail = Maker::SupportMail;

void AddDownload(TMainForm& form)
{
    if (TLinkIntake* intake = form.LinkIntake())
        intake->OpenAddDownloadWindow(TAddDownloadRequest{});
}

// The first time the user puts the window away after the start, the hot key that brings it back is named.
void TellShowHotKeyOnce(TMainForm& form)
{
    T3RKRegistry* store = form.Registry();
    TProgrammOptions* options = form.Options();
    if (!store || !options || form.TimerTag <= 15 ||
        !store->ReadSetting(QStringLiteral("ShowMinimizeHotKeyInfo")).isEmpty())
        return;
    store->WriteSetting(QStringLiteral("ShowMinimizeHotKeyInfo"), QStringLiteral("1"));
    const QString key = TProgrammOptions::HotKeyText(options->OpenCloseHK, false);
    if (key.isEmpty())
        return;
    form.ShowMessageDialog({.Title = form.InterfaceText(lsGeneralMessages, 13051),
                            .Text = FormatMessageText(form.InterfaceText(lsUserMessages, 14274),
                                                      TMainForm::ApplicationTitle, key),
                            .Seconds = 60});
}

void ShowMinimize(TMainForm& form, TMainActionList::TSender sender)
{
    TMainFormLinkHost host(form);
    if (host.WindowShown() && sender == TMainActionList::ByUser) {
        TellShowHotKeyOnce(form);
        // The notice waited for its OK: the window may have gone meanwhile, and must not come back.
        if (!host.WindowShown())
            return;
    }
    host.ShowMinimizeAction();
}

} // namespace

void RegisterProgramActions(TMainForm& form, TMainActionList& actions)
{
    actions.Add(
        "AddDownloadAction", [&form](TMainActionList::TSender) { AddDownload(form); },
        [&form](QAction& action) {
            const TLinkIntake* intake = form.LinkIntake();
            action.setEnabled(!form.IsOptionsDialogOpen() && !(intake && intake->ShowsAddWindowFor({})));
        });
    actions.Add("HomePageAction", [](TMainActionList::TSender) {
        ShellOpenDocument(QString::fromLatin1(kHomePage) + "/?source=" + "kv" + "1");
    });
    actions.Add("AboutAction", [&form](TMainActionList::TSender) {
        if (form.RunAboutWindow)
            form.RunAboutWindow(&form);
    });
    actions.Add("EmailAction", [](TMainActionList::TSender) {
        ShellOpenDocument(QStringLiteral("mailto:") + kSupportMail);
    });
    actions
        .Add("ContentsAction",
             [&form](TMainActionList::TSender) {
                 form.ShowHelpTopic(QString::fromLatin1(TMainForm::HelpFileName) + "::/index.htm");
             })
        ->setShortcut(QKeySequence(Qt::Key_F1));
    actions.SetRules("ShowMinimizeAction",
                     [&form](TMainActionList::TSender sender) { ShowMinimize(form, sender); }, {});
}
