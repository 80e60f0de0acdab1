#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/ImpExpWindow.h"
#include "mainwindow/SiteExplorerWindow.h"

class ILinkListWindows;
class QWidget;
class TDownloadFileData;
class TProgrammOptions;
class TSitePassword;

// Everything the main window opens from the layers above it (the dialogs), in one struct: the program
// block fills it in one place and hands it over once (TMainForm::InstallHooks). A hook left empty opens
// nothing; the program's start-up check names every empty one.
struct TMainFormHooks {
    std::function<int(QWidget* owner, TProgrammOptions& options, int page)> OptionsDialog;
    TImpExpWindowRunner ImpExpWindow;
    TSiteExplorerFactory SiteExplorer;
    std::function<void(QWidget* owner)> AboutWindow;
    std::function<void(QWidget* owner, const QString& caption, const QString& picture)> AboutSkinWindow;
    // The problem-report window, shown (not modally).
    std::function<void()> ReportWindow;
    // The update window: starts a check (`silent`: the automatic one), and hears that its job stopped.
    std::function<void(bool silent)> StartVersionCheck;
    std::function<void()> UpdateJobStopped;
    // The download the running check fetches, if any.
    std::function<TDownloadFileData*()> UpdateCheckJob;
    // The portal's web-search window on a category.
    std::function<void(int category)> SearchWindow;
    // The site-manager editor on a download's site entry, or on a new entry for `host`.
    std::function<bool(TSitePassword* entry, const QString& host)> EditSite;
    TAddDownloadWindowFactory AddDownloadWindow;
    // The caught-links window, the add-download window of its batch and the batch-URL generator.
    ILinkListWindows* LinkListWindows = nullptr;

    // The names of the hooks left empty.
    QStringList Empty() const
    {
        const std::pair<const char*, bool> hooks[] = {
            {"OptionsDialog", bool(OptionsDialog)},         {"ImpExpWindow", bool(ImpExpWindow)},
            {"SiteExplorer", bool(SiteExplorer)},           {"AboutWindow", bool(AboutWindow)},
            {"AboutSkinWindow", bool(AboutSkinWindow)},     {"ReportWindow", bool(ReportWindow)},
            {"StartVersionCheck", bool(StartVersionCheck)}, {"UpdateJobStopped", bool(UpdateJobStopped)},
            {"UpdateCheckJob", bool(UpdateCheckJob)},       {"SearchWindow", bool(SearchWindow)},           {"EditSite", bool(EditSite)},
            {"AddDownloadWindow", bool(AddDownloadWindow)}, {"LinkListWindows", LinkListWindows != nullptr},
        };
        QStringList empty;
        for (const auto& [name, filled] : hooks)
            if (!filled)
                empty << QString::fromLatin1(name);
        return empty;
    }
};
