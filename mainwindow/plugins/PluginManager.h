#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "sdk/KelvanePlugin.h"

class QLibrary;
class T3RKRegistry;

// The plug-in libraries of the program's "Plugins" folder: loads them, refuses duplicates, keeps those
// that need a newer program disabled, switches plug-ins on and off (the disabled ones by ID in the
// setting DisabledPluginIDs) and hands the program's events to the enabled ones. Position i of every
// list belongs to the same plug-in. Every call into a plug-in is guarded: a plug-in that fails (answers a
// failure code or throws) is treated as if the call had not happened, and nothing of it reaches the
// caller.
class TPluginManager {
public:
    using TListener = std::function<void(const QString& event, const QString& parameters)>;
    // The texts a plug-in describes itself with, in the order of its interface.
    enum TPluginInfo {
        piId,
        piTitle,
        piVersionText,
        piDescription,
        piContactEmail,
        piHomePageUrl,
        piCopyrightText,
        piRequiredHostVersion
    };

    // Reads DisabledPluginIDs from the store (which may be null: then nothing is kept).
    TPluginManager(T3RKRegistry* store, const QString& hostVersion);
    ~TPluginManager();

    // Unloads what is loaded, then loads every plug-in library (a regular file "*.so") of the folder by
    // its absolute path, in name order; answers how many were taken.
    int LoadPlugins(const QString& folder);
    // Detaches and releases every plug-in and frees every library.
    void UnloadPlugins();
    int Count() const { return int(Plugins.size()); }
    // The plug-in's interface; null for an index out of range.
    kv_plugin* GetPlugin(int index) const;
    // One of the plug-in's texts; empty when the index is out of range or the plug-in fails.
    QString PluginText(int index, TPluginInfo info) const;
    QString FileName(int index) const
    {
        return index >= 0 && index < FileNames.size() ? FileNames[index] : QString();
    }
    bool IsEnabled(int index) const;
    // Whether the plug-in's required version is met by the program's.
    bool IsVersionCompatible(int index) const;
    static bool IsVersionMet(const QString& required, const QString& host);

    // Hands every plug-in the program's host interface, in list order.
    void AttachAll(kv_plugin_host* host);
    // Switches the plug-in on ("plugin_start") or off ("plugin_stop"); DisabledIDs follows, unsaved.
    void EnablePlugin(int index);
    void DisablePlugin(int index);
    void SaveDisabledIds();
    const QString& DisabledIDs() const { return DisabledIDText; }
    void ShowSettings(int index, const QString& language);

    // Hands the event to every enabled plug-in in list order, then to every listener.
    void BroadcastEvent(const QString& event, const QString& parameters);
    // Someone in the program who follows the events as a plug-in would (the tests).
    void AddListener(TListener listener);

    const QString HostVersion;

private:
    using TTextMethod = kv_result (*kv_plugin_vtbl::*)(kv_text*, kv_plugin*);
    bool LoadPlugin(const QString& path, const QString& fileName);
    bool AddPlugin(kv_plugin* plugin, const QString& fileName);
    static bool CallText(kv_plugin* plugin, TTextMethod method, QString& text);
    void Notify(int index, const QString& event, const QString& data);
    bool IsDisabledId(const QString& id) const;

    T3RKRegistry* Store;
    QString DisabledIDText;
    std::vector<std::unique_ptr<QLibrary>> Modules;
    std::vector<kv_plugin*> Plugins;
    QStringList IDs; // each plug-in's GetId, asked once when it was taken
    QStringList FileNames;
    QStringList EnabledFlags; // "Yes" or "No"
    std::vector<TListener> Listeners;
};
