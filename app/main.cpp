// The program block of kelvane: the application title, the application object that builds every service
// and the main window over them, the message loop, and an orderly shutdown also on SIGTERM.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/KelvaneApp.h"
#include "app/MainFormFileInfoHost.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/AddDownloadWindows.h"
#include "dialogs/download/DownloadWindowsHost.h"
#include "dialogs/download/FastUpdateF.h"
#include "dialogs/download/FileInfoAddWindow.h"
#include "dialogs/download/LinkListWindowsHost.h"
#include "dialogs/download/MainFormProgressHost.h"
#include "dialogs/download/NewSearchF.h"
#include "dialogs/download/ReportF.h"
#include "dialogs/download/SiteExplorerF.h"
#include "dialogs/settings/AboutF.h"
#include "dialogs/settings/AboutSkinF.h"
#include "dialogs/settings/ConnectionTypeForm.h"
#include "dialogs/settings/ImpExpF.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/SitePasswordF.h"
#include "dialogs/settings/SplashF.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/intake/RunningInstance.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/toolbar/ToolBarAdjustF.h"
#include "platform/Startup.h"
#include "platform/TerminationSignals.h"

namespace {

// The site explorer's tool bar in the same adjust window as the main window's.
bool AdjustSiteExplorerToolbar(TSiteExplorerForm& explorer, TMainForm& form)
{
    TProgrammOptions* options = form.Options();
    if (!options)
        return false;
    TToolBarAdjustTarget target;
    target.IsFTPExplorer = true;
    target.LayoutSetting = QStringLiteral("ToolButtonsFTPExp");
    target.Store = options->Registry.get();
    target.Captions = &options->UseFTPExplorerToolButtonCaption;
    target.CaptionsChanged = [&form] { form.SaveOptionsPending = true; };
    for (const TTBButton& slot : explorer.ToolbarSlots)
        target.Entries.push_back({slot.Index, slot.ShownByDefault, !slot.Action,
                                  slot.Action ? slot.Action->text() : QString(), QIcon()});
    TToolBarAdjustForm window(&explorer);
    return window.Execute(target) == 1;
}

// The windows of the dialogs layer that the main window opens, all in one place.
TMainFormHooks MainFormHooks(TMainForm& form, TMainFormFileInfoHost& fileInfoHost,
                             TLinkListWindowsHost& linkListWindows)
{
    TMainFormHooks hooks;
    hooks.AddDownloadWindow = FileInfoAddWindowFactory(&fileInfoHost);
    hooks.LinkListWindows = &linkListWindows;
    hooks.OptionsDialog = [&form](QWidget* owner, TProgrammOptions& options, int page) {
        TMainFormOptionsHost host(form);
        TOptionsForm dialog(host, owner);
        return dialog.Execute(options, page);
    };
    hooks.ImpExpWindow = [](QWidget* owner, ISettingsTransferHost& host, bool isExport,
                            bool fromOptionsDialog) {
        TImpExpForm dialog(host, owner);
        return dialog.Execute(isExport, fromOptionsDialog);
    };
    hooks.SiteExplorer = [&form](ISiteExplorerMainWindow& host) -> std::unique_ptr<ISiteExplorerWindow> {
        auto explorer = std::make_unique<TSiteExplorerForm>(&host);
        explorer->RunToolbarAdjust = [&form](TSiteExplorerForm& shown) {
            return AdjustSiteExplorerToolbar(shown, form);
        };
        return explorer;
    };
    // A download's site entry: the site-manager editor on the download's entry, or on a new entry for its
    // host; the editor finds the entry again by its ID when it closes.
    hooks.EditSite = [&form](TSitePassword* entry, const QString& host) {
        TSitePasswordForm editor(&form);
        editor.PresetSite = host;
        return editor.Execute(entry) == 1;
    };
    // Made once and kept with its contents; the main window frees it as its child.
    auto* report = new TReportForm(&form);
    report->ShowHelpTopic = [&form](const QString& topic) { form.ShowHelpTopic(topic); };
    hooks.ReportWindow = [report] {
        report->show();
        report->raise();
        report->activateWindow();
    };
    // The update window is made once and reused for every check; the main window frees it as its child.
    auto* update = new TFastUpdateForm(&form, form.Registry());
    hooks.StartVersionCheck = [update](bool silent) { update->StartVersionCheck(silent); };
    hooks.UpdateJobStopped = [update] { update->JobStopped(); };
    hooks.UpdateCheckJob = [update] { return update->Job(); };
    // The web-search window is made on first use and kept; the main window frees it as its child.
    hooks.SearchWindow = [&form, search = (TNewSearchForm*)nullptr](int category) mutable {
        if (!search)
            search = new TNewSearchForm(&form, *form.Portal(), *form.MainActionList());
        search->ShowSearch(category);
    };
    hooks.AboutWindow = [&form](QWidget* owner) {
        TMainActionList* actions = form.MainActionList();
        ShowAboutWindow(
            owner, [actions] { actions->Execute(QStringLiteral("HomePageAction"), TMainActionList::ByUser); },
            [actions] { actions->Execute(QStringLiteral("EmailAction"), TMainActionList::ByUser); });
    };
    hooks.AboutSkinWindow = [](QWidget* owner, const QString& caption, const QString& picture) {
        ShowAboutSkinWindow(owner, caption, picture);
    };
    return hooks;
}

// A second process on one data folder would download into the same part files: it says why and ends
// before its queue ever runs.
int RefuseListInUse(TMainForm& form)
{
    if (QTimer* timer = form.MainTimer())
        timer->stop();
    const QString text = form.ListInUseRefusal();
    fprintf(stderr, "kelvane: %s\n", qPrintable(text));
    form.ShowMessageDialog(
        {.Kind = mkError, .Title = TMainForm::ApplicationTitle, .Text = text, .Seconds = 30, .OnTop = true});
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    PlatformStartup();
    QApplication application(argc, argv);
    QApplication::setApplicationName(TMainForm::ApplicationTitle);
    QApplication::setApplicationVersion(TMainForm::VersionText);
    // The window may wait in the tray; only the exit command ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start hands its command line to the running program and ends.
    if (CheckRunningInstance(QApplication::arguments().mid(1), QApplication::applicationFilePath()))
        return 0;

    TServiceHost host;
    // A running download's progress window, its login and certificate questions and its completion dialog.
    TDownloadWindowsHost downloadWindows;
    host.DownloadWindows = &downloadWindows;
    // Their banners, ZIP, log and delete items reach the main window.
    TMainFormProgressHost progressHost;
    downloadWindows.ProgressHost = &progressHost;
    // The first start asks for the kind of connection in its window.
    TConnectionTypeFormChooser connectionTypes;
    host.ConnectionTypeChooser = &connectionTypes;
    TServiceScope services(host);

    TMainFormParameters parameters;
    parameters.Arguments = QApplication::arguments().mid(1);
    // Nobody can answer a start-up question without a screen: each takes its default answer at once.
    parameters.Unattended = QGuiApplication::platformName() == QLatin1String("offscreen");
    auto program = std::make_unique<TKelvaneApp>(parameters);
    // From before the first question of the start-up on, a termination ends the program in order.
    InstallTerminationHandler(&application, [app = program.get()] { app->Terminate(); });
    // The add-download windows reach the category editor through the main window's tree.
    TMainFormFileInfoHost fileInfoHost;
    TAddDownloadWindows addWindows(&fileInfoHost);
    // The caught-links window, the add-download window of its batch and the batch-URL generator.
    TLinkListWindowsHost linkListWindows;
    // The splash stands while the main window is made, unless the user switched it off.
    auto splash = std::make_unique<TSplashForm>();
    if (splash->Tag == 1)
        splash->ShowDrawn();
    TMainForm* mainForm = &program->CreateMainForm();
    splash.reset();
    // Told to end while it started: the start-up is done, the shutdown writes the list, the settings and
    // the window placement.
    if (program->TerminationRequested()) {
        program.reset();
        return 0;
    }
    fileInfoHost.Form = mainForm;
    progressHost.Form = mainForm;
    if (!mainForm->ListInUseRefusal().isEmpty())
        return RefuseListInUse(*mainForm);
    TLinkIntake* intake = mainForm->LinkIntake();
    const TMainFormHooks hooks = MainFormHooks(*mainForm, fileInfoHost, linkListWindows);
    mainForm->InstallHooks(hooks);
    linkListWindows.ShowHelpContents = [form = mainForm] {
        form->MainActionList()->Execute(QStringLiteral("ContentsAction"));
    };
    // Drops on the tree, part files and mirrors reach the intake's windows.
    addWindows.Road = [intake](const TAddDownloadRequest& request) {
        return intake->OpenAddDownloadWindow(request);
    };
    // The tests' check of the real program: every hook is filled, or the program names the empty ones.
    if (qEnvironmentVariableIsSet("KV_CHECK_HOOKS")) {
        QStringList empty = hooks.Empty();
        if (!linkListWindows.ShowHelpContents)
            empty << QStringLiteral("LinkListWindows.ShowHelpContents");
        if (!addWindows.Road)
            empty << QStringLiteral("AddDownloadWindows.Road");
        if (!downloadWindows.ProgressHost)
            empty << QStringLiteral("DownloadWindows.ProgressHost");
        for (const QString& name : empty)
            fprintf(stderr, "kelvane: empty hook %s\n", qPrintable(name));
        fileInfoHost.Form = nullptr;
        progressHost.Form = nullptr;
        program.reset();
        return empty.isEmpty() ? 0 : 1;
    }
    // exit(), not quit(): Qt lets any visible window that refuses its close event (the drop basket, a
    // notice still fading) cancel a quit, and the exit command must end the program all the same.
    QObject::connect(
        mainForm, &TMainForm::ProgramExit, &application, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    // The end of the desktop session writes everything at once (the termination handler is in place
    // already, so the window's own stays out).
    mainForm->InstallSessionEndHandlers();
    const int result = application.exec();
    // Shutdown writes the list, the settings and the window placement.
    fileInfoHost.Form = nullptr;
    progressHost.Form = nullptr;
    program.reset();
    return result;
}
