#pragma once

// A "Plugins" folder made of the test plug-ins built beside the tests, and a look into a loaded
// plug-in's own log through its test exports.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <dlfcn.h>

namespace PluginFolder {

inline QString Built(const QString& name)
{
    return qEnvironmentVariable("KV_BINARY_DIR") + "/testplugins/" + name + ".so";
}

// Copies the named plug-ins into folder/Plugins/ and answers that folder.
inline QString Make(const QString& folder, const QStringList& names)
{
    const QString plugins = folder + "/Plugins/";
    QDir().mkpath(plugins);
    for (const QString& name : names)
        QFile::copy(Built(name), plugins + name + ".so");
    return plugins;
}

// The plug-in library as the program loaded it: this holds the same module (the loader counts its users),
// so that its log can still be read after the program freed it.
class TLoaded {
public:
    explicit TLoaded(const QString& path)
        : Handle(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~TLoaded()
    {
        if (Handle)
            dlclose(Handle);
    }
    TLoaded(const TLoaded&) = delete;
    TLoaded& operator=(const TLoaded&) = delete;
    QString Log()
    {
        using TLog = const char* (*)();
        const auto log = reinterpret_cast<TLog>(Resolve("KvTestLog"));
        return log ? QString::fromUtf8(log()) : QString("<not loaded>");
    }
    QStringList Lines() { return Log().split('\n', Qt::SkipEmptyParts); }
    void ClearLog()
    {
        if (const auto clear = reinterpret_cast<void (*)()>(Resolve("KvTestClearLog")))
            clear();
    }
    QString Request(const QString& action, const QString& parameters = {})
    {
        using TRequest = const char* (*)(const char*, const char*);
        const auto request = reinterpret_cast<TRequest>(Resolve("KvTestRequest"));
        return request
                   ? QString::fromUtf8(request(action.toUtf8().constData(), parameters.toUtf8().constData()))
                   : QString("<not loaded>");
    }
    void React(const QString& event, const QString& action, const QString& parameters)
    {
        using TReact = void (*)(const char*, const char*, const char*);
        if (const auto react = reinterpret_cast<TReact>(Resolve("KvTestReact")))
            react(event.toUtf8().constData(), action.toUtf8().constData(), parameters.toUtf8().constData());
    }
    int Function(const char* name)
    {
        const auto function = reinterpret_cast<int (*)()>(Resolve(name));
        return function ? function() : -1;
    }

private:
    void* Resolve(const char* name) { return Handle ? dlsym(Handle, name) : nullptr; }
    void* Handle;
};

} // namespace PluginFolder
