#pragma once

#include <QString>

#include "engine/list/DownloadState.h"
#include "sdk/KelvanePlugin.h"

class TDownloadFileData;
struct TMainFolders;
class TMyRas;
class TMainActionList;
class TLinkIntake;
class TDialUpForm;
class QWidget;
class T3RKRegistry;

// What the plug-ins' requests need of the main window.
class IPluginRequestHost {
public:
    virtual ~IPluginRequestHost() = default;
    // The window itself: the owner of what a request starts.
    virtual QWidget* Window() = 0;
    virtual T3RKRegistry* Registry() const = 0;
    // The handle goes to the registry only where the add-ins can find it.
    virtual bool PublishesHandleInRegistry() const = 0;
    virtual const TMainFolders& Folders() const = 0;
    virtual TMainActionList* MainActionList() const = 0;
    virtual TLinkIntake* LinkIntake() const = 0;
    virtual void StartAllAction() = 0;
    virtual void StopAllAction() = 0;
    // Dial-up: the connection support (null until it is set up), setting it up, the window that dials.
    virtual TMyRas* DialUp() const = 0;
    virtual bool InitDialUp() = 0;
    virtual TDialUpForm* DialUpWindowForDialing() = 0;
    // The program ends at the next tick of the main timer.
    virtual void RequestExit() = 0;
};

// The host object every plug-in receives: one operation, Request, that takes an action name and a
// parameter text and answers a text. It keeps no state of its own and reaches everything through the
// main window. Every action swallows its own failures and answers what it had set by then.
class TKVInterface {
public:
    explicit TKVInterface(IPluginRequestHost& form);
    TKVInterface(const TKVInterface&) = delete;
    TKVInterface& operator=(const TKVInterface&) = delete;

    // The interface handed to the plug-ins; it lives as long as this object.
    kv_plugin_host* Host() { return &Object.Interface; }
    // The action name is compared without regard to case; an unknown one answers the empty text.
    QString Request(const QString& action, const QString& parameters);

    // The action names in the order they are compared.
    static QStringList ActionNames();

private:
    using THandler = QString (TKVInterface::*)(const QString& parameters);
    struct TAction {
        const char* Name;
        THandler Handler;
    };
    static const TAction Actions[];

    // The C object the plug-ins hold: the table first, then the way back here.
    struct THostObject {
        kv_plugin_host Interface;
        TKVInterface* Owner;
    };
    static kv_result QueryInterface(kv_plugin_host* self, const kv_guid* iid, void** object);
    static uint32_t AddRef(kv_plugin_host* self);
    static uint32_t Release(kv_plugin_host* self);
    static kv_result RequestEntry(kv_text* result, kv_plugin_host* self, const kv_char* action,
                                  const kv_char* parameters);
    static const kv_plugin_host_vtbl Table;

    TDownloadFileData* FindDownload(int id) const;
    // The category with or without its descendants.
    QString NodeSet(int categoryID) const;
    QString NodeDownloadIDs(int categoryID, TDownloadState state, TDownloadState otherState) const;
    void StartNode(int categoryID);
    void StopNode(int categoryID);
    QString ExecuteAction(const QString& name);

    QString GetDownloadInfoByID(const QString& parameters);
    QString SetDownloadInfoByID(const QString& parameters);
    QString GetMaxSectionsByID(const QString& parameters);
    QString AddStringToLog(const QString& parameters);
    QString AddingURL(const QString& parameters);
    QString StartDownloads(const QString& parameters);
    QString StopDownloads(const QString& parameters);
    QString ShowDownloadProperties(const QString& parameters);
    QString ShowDownloadWindow(const QString& parameters);
    QString DeleteID(const QString& parameters);
    QString GetDownloadIDsList(const QString& parameters);
    QString GetTempDir(const QString& parameters);
    QString GetListDir(const QString& parameters);
    QString GetLogDir(const QString& parameters);
    QString GetPluginDir(const QString& parameters);
    QString GetProgramDir(const QString& parameters);
    QString GetLanguage(const QString& parameters);
    QString GetProgramName(const QString& parameters);
    QString GetCategoriesList(const QString& parameters);
    QString GetSpeedsList(const QString& parameters);
    QString GetConnectionsList(const QString& parameters);
    QString StartScheduled(const QString& parameters);
    QString StopScheduled(const QString& parameters);
    QString StartAll(const QString& parameters);
    QString StopAll(const QString& parameters);
    QString StartNodeRequest(const QString& parameters);
    QString StopNodeRequest(const QString& parameters);
    QString ChangeSpeed(const QString& parameters);
    QString ChangeMaxDownloads(const QString& parameters);
    QString RunApp(const QString& parameters);
    QString ConnectRas(const QString& parameters);
    QString DisconnectRas(const QString& parameters);
    QString Shutdown(const QString& parameters);
    QString StandbyMode(const QString& parameters);
    QString HibernateMode(const QString& parameters);
    QString Exit(const QString& parameters);

    IPluginRequestHost& Form;
    THostObject Object;
    uint32_t References = 1;
};
