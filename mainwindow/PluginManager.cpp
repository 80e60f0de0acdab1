#include "mainwindow/PluginManager.h"

TPluginManager::TPluginManager(const QString& applicationTitle, const QString& hostVersion)
    : ApplicationTitle(applicationTitle), HostVersion(hostVersion)
{
}

int TPluginManager::LoadPlugins(const QString& /*folder*/)
{
    return 0;
}

void TPluginManager::BroadcastEvent(const QString& event, const QString& parameters)
{
    // A listener may add another while the event is handed out.
    const std::vector<TListener> listeners = Listeners;
    for (const TListener& listener : listeners)
        listener(event, parameters);
}

void TPluginManager::AddListener(TListener listener)
{
    Listeners.push_back(std::move(listener));
}
