/*
 * Loads plug-in libraries, registers each one's kv_plugin and forwards calls through its function
 * table, with Guarded around them. LoadPlugins goes through LoadPlugin and AddPlugin, which fill
 * the parallel lists; AttachAll is meant to follow, and then EnablePlugin, so that a plug-in has
 * its host before its first event. DisabledIDText is the shared record of what is switched off:
 * AddPlugin reads it, EnablePlugin and DisablePlugin change it in memory, and SaveDisabledIds
 * writes it to the store. Plug-in code lives in the libraries, so those are unloaded last.
 */
#include "mainwindow/plugins/PluginManager.h"

#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

#include "core/Reg3rk.h"
#include "mainwindow/plugins/PluginText.h"

Q_LOGGING_CATEGORY(lcPlugins, "kelvane.plugins", QtInfoMsg)

namespace {

// Runs one call into a plug-in: true when it answered KV_OK. Whatever the plug-in throws stays here.
template <typename Call> bool Guarded(Call call) noexcept
{
    // The function is noexcept, so an exception that got past this block would end the program;
    // the catch-all turns it into a plain false.
    try {
        return call() == KV_OK;
    } catch (...) {
        qCWarning(lcPlugins) << "a plug-in failed in a call";
        return false;
    }
}

void Release(kv_plugin* plugin)
{
    // A plug-in without a Release entry is accepted. The lambda answers KV_OK itself because
    // nobody looks at what Release returns.
    Guarded([plugin] {
        if (plugin->vtbl->Release)
            plugin->vtbl->Release(plugin);
        return KV_OK;
    });
}

// A part of a version text read as a number; `fallback` when it is not one.
int VersionPart(const QString& text, int fallback, bool* isNumber = nullptr)
{
    // toInt gives 0 for bad text, which is also a valid part, so only the flag tells "0" from "x".
    bool ok = false;
    const int value = text.toInt(&ok);
    if (isNumber)
        *isNumber = ok;
    return ok ? value : fallback;
}

// The text before the first ".": empty when there is none.
QString BeforeDot(const QString& text)
{
    const qsizetype dot = text.indexOf('.');
    return dot < 0 ? QString() : text.left(dot);
}

// Drops everything through the first "."; a text without one stays.
QString AfterDot(const QString& text)
{
    // indexOf answers -1 when there is no dot, so mid starts at 0 and keeps the whole text;
    // "3.12.4" becomes "12.4".
    return text.mid(text.indexOf('.') + 1);
}

} // namespace

TPluginManager::TPluginManager(T3RKRegistry* store, const QString& hostVersion)
    : HostVersion(hostVersion), Store(store)
{
    // Without a store the list starts empty, so only the version check in AddPlugin can leave a
    // plug-in off.
    if (Store)
        DisabledIDText = Store->ReadSetting(QStringLiteral("DisabledPluginIDs"));
}

TPluginManager::~TPluginManager()
{
    // This still runs plug-in code (Detach and Release), so a host given to AttachAll has to
    // outlive this object if plug-ins use it there.
    UnloadPlugins();
}

int TPluginManager::LoadPlugins(const QString& folder)
{
    UnloadPlugins();
    // UnloadPlugins leaves these two lists alone. Left uncleared, they would keep the old entries
    // in front and no longer line up with Plugins and IDs.
    FileNames.clear();
    EnabledFlags.clear();
    // Only regular files of this one folder, each by its absolute path: no search path and no link
    // leads to code from anywhere else.
    const QDir dir(folder);
    // Sorting by name also settles duplicates: of two libraries that answer the same ID, the one
    // with the earlier file name is kept and AddPlugin refuses the other.
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.so")}, QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files)
        if (file.isFile() && !file.isSymLink())
            LoadPlugin(file.absoluteFilePath(), file.fileName());
    return Count();
}

bool TPluginManager::LoadPlugin(const QString& path, const QString& fileName)
{
    auto module = std::make_unique<QLibrary>(path);
    if (!module->load()) {
        qCInfo(lcPlugins) << "not a loadable library:" << path << module->errorString();
        return false;
    }
    const auto registerPlugin =
        reinterpret_cast<kv_register_plugin>(module->resolve(KV_REGISTER_PLUGIN_NAME));
    kv_plugin* plugin = nullptr;
    const bool registered = registerPlugin && Guarded([&] { return registerPlugin(&plugin); });
    if (registered && plugin && AddPlugin(plugin, fileName)) {
        // The library must stay loaded as long as the plug-in is listed, since its function table
        // points into it.
        Modules.push_back(std::move(module));
        return true;
    }
    // A plug-in object may have been handed out even though registration failed or AddPlugin
    // refused it. It is released before the unload, because Release is code of that library.
    if (plugin)
        Release(plugin);
    // Destroying a QLibrary does not unload it, so this has to be explicit.
    module->unload();
    return false;
}

bool TPluginManager::AddPlugin(kv_plugin* plugin, const QString& fileName)
{
    QString id;
    // The ID is what the disabled list and the duplicate check go by, so a plug-in that cannot
    // give one is refused before any list is touched.
    if (!plugin->vtbl || !CallText(plugin, &kv_plugin_vtbl::GetId, id) || IDs.contains(id))
        return false;
    // All four lists grow together here, before the version check, because that check looks the
    // plug-in up by its index.
    Plugins.push_back(plugin);
    IDs << id;
    FileNames << fileName;
    EnabledFlags << QStringLiteral("No");
    const int index = Count() - 1;
    // An ID that is already listed keeps its "No" and is not added a second time.
    if (IsDisabledId(id))
        return true;
    if (IsVersionCompatible(index)) {
        EnabledFlags[index] = QStringLiteral("Yes");
        return true;
    }
    // It stays off until the user switches it on, also at the next start.
    DisabledIDText = (DisabledIDText + ' ' + id).trimmed();
    SaveDisabledIds();
    return true;
}

void TPluginManager::UnloadPlugins()
{
    // Every plug-in is detached before the first is released, so none is gone while another is
    // still letting go of the host.
    for (kv_plugin* plugin : Plugins)
        Guarded([plugin] { return plugin->vtbl->Detach ? plugin->vtbl->Detach(plugin) : KV_OK; });
    for (kv_plugin* plugin : Plugins)
        Release(plugin);
    Plugins.clear();
    IDs.clear();
    for (const std::unique_ptr<QLibrary>& module : Modules)
        module->unload();
    Modules.clear();
}

kv_plugin* TPluginManager::GetPlugin(int index) const
{
    return index >= 0 && index < Count() ? Plugins[index] : nullptr;
}

bool TPluginManager::CallText(kv_plugin* plugin, TTextMethod method, QString& text)
{
    // The result object frees whatever the plug-in stored, even when the call then fails; `text`
    // is changed only on success.
    TPluginText result;
    const auto function = plugin->vtbl->*method;
    if (!function || !Guarded([&] { return function(result.Result(), plugin); }))
        return false;
    text = result.ToString();
    return true;
}

QString TPluginManager::PluginText(int index, TPluginInfo info) const
{
    // TPluginInfo is the index into this table, so both must keep the same order.
    static constexpr TTextMethod methods[] = {&kv_plugin_vtbl::GetId,
                                              &kv_plugin_vtbl::GetTitle,
                                              &kv_plugin_vtbl::GetVersionText,
                                              &kv_plugin_vtbl::GetDescription,
                                              &kv_plugin_vtbl::GetContactEmail,
                                              &kv_plugin_vtbl::GetHomePageUrl,
                                              &kv_plugin_vtbl::GetCopyrightText,
                                              &kv_plugin_vtbl::GetRequiredHostVersion};
    QString text;
    if (kv_plugin* plugin = GetPlugin(index))
        CallText(plugin, methods[info], text);
    return text;
}

bool TPluginManager::IsEnabled(int index) const
{
    // The flags outlive UnloadPlugins, so the test against Count() is what makes an unloaded
    // plug-in count as off.
    return index >= 0 && index < EnabledFlags.size() && index < Count() && EnabledFlags[index] == "Yes";
}

bool TPluginManager::IsVersionCompatible(int index) const
{
    return GetPlugin(index) && IsVersionMet(PluginText(index, piRequiredHostVersion), HostVersion);
}

// Major, minor and third number in turn; a missing or odd part of the required text counts as 1, an
// odd part of the program's own version fails.
bool TPluginManager::IsVersionMet(const QString& required, const QString& host)
{
    if (required.isEmpty() || host.isEmpty())
        return false;
    QString r = required;
    QString h = host;
    for (int part = 0; part < 2; ++part) {
        bool hostNumber = false;
        const int hostPart = VersionPart(BeforeDot(h), 0, &hostNumber);
        if (!hostNumber)
            return false;
        const int requiredPart = VersionPart(BeforeDot(r), 1);
        if (requiredPart != hostPart)
            return requiredPart < hostPart;
        r = AfterDot(r);
        h = AfterDot(h);
    }
    bool hostNumber = false;
    const int hostPart = VersionPart(BeforeDot(h), 0, &hostNumber);
    return hostNumber && VersionPart(r.trimmed(), 1) <= hostPart;
}

void TPluginManager::AttachAll(kv_plugin_host* host)
{
    // The outcome is dropped: a plug-in that fails to attach, or has no Attach, stays in the list
    // at its index.
    for (kv_plugin* plugin : Plugins)
        Guarded([&] { return plugin->vtbl->Attach ? plugin->vtbl->Attach(plugin, host) : KV_E_FAIL; });
}

// DisabledIDs is a list of whole IDs: an ID that is part of another is a different plug-in.
bool TPluginManager::IsDisabledId(const QString& id) const
{
    return DisabledIDText.split(' ', Qt::SkipEmptyParts).contains(id);
}

void TPluginManager::EnablePlugin(int index)
{
    if (!GetPlugin(index))
        return;
    QStringList ids = DisabledIDText.split(' ', Qt::SkipEmptyParts);
    ids.removeOne(IDs[index]);
    DisabledIDText = ids.join(' ');
    // The flag is set after the call, so a plug-in that was off gets no broadcast raised during
    // its own "plugin_start". The outcome of the call does not matter to the flag.
    Notify(index, QStringLiteral("plugin_start"), QString());
    EnabledFlags[index] = QStringLiteral("Yes");
}

void TPluginManager::DisablePlugin(int index)
{
    if (!GetPlugin(index))
        return;
    if (!IsDisabledId(IDs[index]))
        DisabledIDText = (DisabledIDText.trimmed() + ' ' + IDs[index]).trimmed();
    // Here the flag drops last, so an enabled plug-in can still receive broadcasts while it
    // handles "plugin_stop".
    Notify(index, QStringLiteral("plugin_stop"), QString());
    EnabledFlags[index] = QStringLiteral("No");
}

void TPluginManager::SaveDisabledIds()
{
    if (Store)
        Store->WriteSetting(QStringLiteral("DisabledPluginIDs"), DisabledIDText.trimmed());
}

void TPluginManager::ShowSettings(int index, const QString& language)
{
    kv_plugin* plugin = GetPlugin(index);
    if (!plugin || !plugin->vtbl->ShowSettings)
        return;
    const TPluginText text("<language>" + language + "</language>");
    Guarded([&] { return plugin->vtbl->ShowSettings(plugin, text.Get()); });
}

void TPluginManager::Notify(int index, const QString& event, const QString& data)
{
    kv_plugin* plugin = GetPlugin(index);
    if (!plugin || !plugin->vtbl->Notify)
        return;
    const TPluginText eventText(event);
    const TPluginText dataText(data);
    // The plug-in's answer is not used, but it needs an owner that frees it.
    TPluginText answer;
    Guarded([&] { return plugin->vtbl->Notify(answer.Result(), plugin, eventText.Get(), dataText.Get()); });
}

void TPluginManager::BroadcastEvent(const QString& event, const QString& parameters)
{
    // A plug-in may raise further events from inside its own (through the host's requests); the list
    // itself does not change while the program runs.
    for (int index = 0; index < Count(); ++index)
        if (IsEnabled(index))
            Notify(index, event, parameters);
    // The loop runs over a copy because a listener may call AddListener, and growing the vector
    // would invalidate the iteration.
    const std::vector<TListener> listeners = Listeners;
    for (const TListener& listener : listeners)
        listener(event, parameters);
}

void TPluginManager::AddListener(TListener listener)
{
    // Nothing takes a listener out again, so whatever it captures must stay valid as long as
    // events are broadcast.
    Listeners.push_back(std::move(listener));
}
