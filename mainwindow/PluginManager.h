#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The plug-in loader of the main window. Loading plug-in modules from the "Plugins" folder is not built
// yet, so the manager holds no plug-ins; events still reach whoever listens (the tests, later the
// plug-ins), in the order they were raised.
class TPluginManager {
public:
    using TListener = std::function<void(const QString& event, const QString& parameters)>;

    TPluginManager(const QString& applicationTitle, const QString& hostVersion);

    // Looks into the folder for plug-in modules; answers how many were loaded.
    int LoadPlugins(const QString& folder);
    int Count() const { return 0; }
    // Hands the event to every enabled plug-in and listener.
    void BroadcastEvent(const QString& event, const QString& parameters);
    void AddListener(TListener listener);

    const QString ApplicationTitle;
    const QString HostVersion;

private:
    std::vector<TListener> Listeners;
};
