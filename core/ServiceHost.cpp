#include "core/ServiceHost.h"

#include "platform/Shell.h"

#include <QtGlobal>

namespace {

TServiceHost Installed;
int ScopeDepth = 0;

template <typename T> void Overlay(T*& current, T* replacement)
{
    if (replacement)
        current = replacement;
}

void OverlayAll(TServiceHost& current, const TServiceHost& host)
{
    Overlay(current.MainWindow, host.MainWindow);
    Overlay(current.EngineMainWindow, host.EngineMainWindow);
    Overlay(current.Completion, host.Completion);
    Overlay(current.HTTPEngine, host.HTTPEngine);
    Overlay(current.FTPFolder, host.FTPFolder);
    Overlay(current.Keyboard, host.Keyboard);
    Overlay(current.DownloadDialogs, host.DownloadDialogs);
    Overlay(current.DownloadWindows, host.DownloadWindows);
    Overlay(current.ManagementDialogs, host.ManagementDialogs);
    Overlay(current.Proxies, host.Proxies);
    Overlay(current.ConnectionTypeChooser, host.ConnectionTypeChooser);
    Overlay(current.ShellLauncher, host.ShellLauncher);
    Overlay(current.BrowserValues, host.BrowserValues);
    Overlay(current.ShellWindows, host.ShellWindows);
    Overlay(current.EngineFactory, host.EngineFactory);
}

} // namespace

const TServiceHost& ServiceHost()
{
    return Installed;
}

TServiceScope::TServiceScope(const TServiceHost& host) : Previous(Installed), Depth(++ScopeDepth)
{
    OverlayAll(Installed, host);
    // The platform layer cannot see this host: its launcher slot follows the installed one.
    SetShellLauncher(Installed.ShellLauncher);
}

TServiceScope::~TServiceScope()
{
    if (Depth != ScopeDepth)
        qFatal("service scopes must end in the reverse order of their start");
    --ScopeDepth;
    Installed = Previous;
    SetShellLauncher(Installed.ShellLauncher);
}
