#pragma once

#include <QRecursiveMutex>
#include <memory>

#include "core/ConnectionTypes.h"
#include "core/ServiceHost.h"
#include "mainwindow/MainF.h"
#include "mainwindow/ProgramServices.h"

class TProxyList;

// The application object: builds the program's long-lived services in their fixed start-up order, owns
// them, installs the one service host, creates the main window over them and takes everything down again
// in the fixed shutdown order (list, site list, settings, window placement, language, history, category
// tree, lock, settings store). Without CreateMainForm the services run without any window (tests).
class TKelvaneApp : public IProgramServices {
public:
    explicit TKelvaneApp(const TMainFormParameters& parameters = {});
    ~TKelvaneApp() override;
    TKelvaneApp(const TKelvaneApp&) = delete;
    TKelvaneApp& operator=(const TKelvaneApp&) = delete;

    // The settings store, folders, lock, settings, history, category tree, download list, site list,
    // referer rules, language and proxy list, in this order.
    void CreateServices();
    // The main window over the services, and the rest of the start-up (list file, plug-ins, the queue's
    // start-up pass).
    TMainForm& CreateMainForm();

    TMainForm* MainForm() const { return Form.get(); }
    TDownloadFileList* DownloadList() const { return Shared.DownloadList; }
    TProgrammOptions* Options() const { return Shared.Options; }
    TProxyList* Proxies() const { return ProxyList.get(); }

    // SIGTERM and its kin: during the start-up every question takes its default answer and the program
    // block shuts down in order once the start-up is done; later the window writes everything and exits.
    void Terminate();
    bool TerminationRequested() const { return Terminating; }

    const TProgramServices& Services() const override { return Shared; }
    void FreeDownloadList() override;
    TDownloadFileList* CreateDownloadList() override;

private:
    void CreateSettings();
    void ComputeFolders();
    void MoveOlderFiles();
    void CreateHistoryAndTree();
    void CreateSiteManager();
    void CreateLanguage();
    void ShutDown();
    // The services changed: the host and the window see the new set.
    void Publish();
    // Takes a service out of the host and the window, then frees it.
    template <typename T> void Withdraw(std::unique_ptr<T>& service)
    {
        std::unique_ptr<T> going = std::move(service);
        Publish();
        going.reset();
    }

    TMainFormParameters Parameters;
    TProgramServices Shared;
    TServiceHost Host;
    std::unique_ptr<TServiceScope> Scope;
    TNoWindowConnectionTypeChooser KeepDefaultType;
    std::unique_ptr<T3RKRegistry> SettingsStore;
    std::unique_ptr<QRecursiveMutex> GlobalLock;
    std::unique_ptr<TProgrammOptions> OptionsObject;
    std::unique_ptr<THistoryInterface> History;
    std::unique_ptr<TMyNodeList> Categories;
    std::unique_ptr<TDownloadFileList> List;
    std::unique_ptr<TSitePasswordList> Sites;
    std::unique_ptr<TRefererList> Referers;
    std::unique_ptr<TLanguage> Language;
    std::unique_ptr<TProxyList> ProxyList;
    std::unique_ptr<TMainForm> Form;
    bool ShutDownDone = false;
    bool Terminating = false;
};
