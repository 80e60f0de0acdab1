/*
 * Resolves which service object is in force by stacking sets of pointers and flattening them into
 * one. The setters fill the bottom set, each scope adds one above it, and every change rebuilds
 * the flattened set from the bottom up, because a layer that ends leaves no record of what it had
 * covered. Readers see only the flattened set, so a lookup costs one field access.
 */
#include "core/ServiceHost.h"

#include "platform/Shell.h"

#include <QtGlobal>

#include <vector>

namespace {

// The fields the setters below hold, the scopes from the first to the last, and what they give together.
TServiceHost Base;
std::vector<const TServiceHost*> Scopes;
TServiceHost Installed;

template <typename T> void Overlay(T*& current, T* replacement)
{
    // A null field lets the one below show through, so a scope can replace a service but not take
    // it away.
    if (replacement)
        current = replacement;
}

void OverlayAll(TServiceHost& current, const TServiceHost& host)
{
    // Needs one line per field of TServiceHost: a field missing here would be ignored in every
    // scope, though the base set would still carry it.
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
    Overlay(current.Options, host.Options);
    Overlay(current.Language, host.Language);
    Overlay(current.History, host.History);
    Overlay(current.Categories, host.Categories);
    Overlay(current.Sites, host.Sites);
    Overlay(current.DownloadList, host.DownloadList);
    Overlay(current.FileLock, host.FileLock);
    Overlay(current.AddDownloadWindows, host.AddDownloadWindows);
}

void Recompute()
{
    Installed = Base;
    // Later scopes win: with A in the base, B in the first scope and null in the second, B is
    // installed.
    for (const TServiceHost* host : Scopes)
        OverlayAll(Installed, *host);
}

// The platform layer cannot see this host: its launcher slot follows the scopes' one.
void RecomputeWithLauncher()
{
    Recompute();
    SetShellLauncher(Installed.ShellLauncher);
}

// What every per-service setter does: the base field, then the installed host again.
template <typename T> void SetBase(T* TServiceHost::*field, T* value)
{
    Base.*field = value;
    // The launcher slot needs no update here, since no setter below touches that field.
    Recompute();
}

} // namespace

const TServiceHost& ServiceHost()
{
    return Installed;
}

TServiceScope::TServiceScope(const TServiceHost& host) : Own(host), Depth(int(Scopes.size()) + 1)
{
    Scopes.push_back(&Own);
    RecomputeWithLauncher();
}

TServiceScope::~TServiceScope()
{
    // Only the innermost scope has a depth equal to the stack size: with two scopes, ending the
    // first finds 1 against 2 and stops the program before the wrong entry is popped.
    if (Depth != int(Scopes.size()))
        qFatal("service scopes must end in the reverse order of their start");
    Scopes.pop_back();
    RecomputeWithLauncher();
}

void TServiceScope::Update(const TServiceHost& host)
{
    // The stack holds a pointer to Own, so replacing its content in place keeps the scope's
    // position.
    Own = host;
    RecomputeWithLauncher();
}

void SetProgrammOptions(TProgrammOptions* options)
{
    SetBase(&TServiceHost::Options, options);
}

void SetLanguage(TLanguage* language)
{
    SetBase(&TServiceHost::Language, language);
}

void SetHistoryInterface(THistoryInterface* history)
{
    SetBase(&TServiceHost::History, history);
}

void SetMyNodeList(TMyNodeList* list)
{
    SetBase(&TServiceHost::Categories, list);
}

void SetSitePasswordList(TSitePasswordList* list)
{
    SetBase(&TServiceHost::Sites, list);
}

void SetDownloadFileList(TDownloadFileList* list)
{
    SetBase(&TServiceHost::DownloadList, list);
}

void SetGlobalFileLock(QRecursiveMutex* lock)
{
    SetBase(&TServiceHost::FileLock, lock);
}

void SetAddDownloadWindows(IAddDownloadWindows* windows)
{
    SetBase(&TServiceHost::AddDownloadWindows, windows);
}
