#pragma once

#include <QString>
#include <QStringList>

class T3RKRegistry;
class TMessageWindow;
class TNamedMutex;

// The application's hidden window: class "TApplication", its text the application title once the
// pre-start check ran. Another start and the browser add-ins find the running program by it; the main
// window's own window is owned by it. Made on first use, freed with the application object.
TMessageWindow* ApplicationWindow();

// The single-instance mutex, held from the pre-start check until the main window's shutdown closes it.
TNamedMutex& InstanceMutex();

// Sets PortableMode, IniFileName and PortableRoot for a program at `programPath`.
void DecidePortableMode(const QString& programPath);

// Whether ApplicationHandle and the link values go through the registry: always when not portable; in
// portable mode only when the registry's ExeFile names an existing file (an installed copy), so that a
// portable copy beside an installed one talks through the registry.
bool DecidePublishHandleInRegistry(T3RKRegistry& store);

// The pre-start check: decides portable mode, takes the single-instance mutex, and when another instance
// runs hands this command line over to it; carries out "-uninstall". True when this process must end at
// once. `params` is the command line without the program's name.
bool CheckRunningInstance(const QStringList& params, const QString& programPath);

// Removes the browser-plug-in registrations whose Location names the plug-in file.
void UnregisterIEPluginExtensions();

// "-uninstall": removes the browser plug-in files the settings name and their registrations.
void UninstallBrowserPlugins();
