// Logs every call of the program, one line each ("Notify|event|data"), and sends the test's requests
// through the host it was attached to. A request may also be set to run from inside the handler of an
// event, as a plug-in reacting to the program would.
#include "TestPluginCommon.h"

using namespace testplugin;

namespace {

std::string Log;
// Null before Attach and after Detach; in between it holds a counted reference.
kv_plugin_host* Host = nullptr;
std::string ReactEvent, ReactAction, ReactParameters;
// Keeps the last answer alive after KvTestRequest returns, as the test receives only a pointer
// into it.
std::string Answer;

// Sends one request and turns failures into the marks "<no host>" and "<failed>", so the log and
// the test see them as text.
std::string Request(const std::string& action, const std::string& parameters)
{
    if (!Host)
        return "<no host>";
    kv_text actionText = MakeText(action);
    kv_text parameterText = MakeText(parameters);
    kv_text result = nullptr;
    const kv_result status = Host->vtbl->Request(&result, Host, actionText, parameterText);
    std::string answer = status == KV_OK ? ReadText(result) : "<failed>";
    // ReadText has already copied the result, so the three texts can be released here on success
    // and failure alike.
    kv_text_free(result);
    kv_text_free(actionText);
    kv_text_free(parameterText);
    return answer;
}

kv_result GetId(kv_text* result, kv_plugin*)
{
    return AnswerText(result, KV_TEST_ID);
}

kv_result Attach(kv_plugin*, kv_plugin_host* host)
{
    Host = host;
    // Keeps the host alive while its pointer is stored; Detach gives this reference back.
    Host->vtbl->AddRef(Host);
    Log += "Attach\n";
    return KV_OK;
}

kv_result ShowSettings(kv_plugin*, const kv_char* language)
{
    Log += "ShowSettings|" + ReadText(language) + "\n";
    return KV_OK;
}

kv_result Detach(kv_plugin*)
{
    if (Host)
        Host->vtbl->Release(Host);
    Host = nullptr;
    Log += "Detach\n";
    return KV_OK;
}

kv_result Notify(kv_text* result, kv_plugin*, const kv_char* event, const kv_char* data)
{
    const std::string name = ReadText(event);
    Log += "Notify|" + name + "|" + ReadText(data) + "\n";
    // An empty ReactEvent switches the reaction off. The Reply line is added after the request
    // returns, so events the host sends during it are logged before that line.
    if (!ReactEvent.empty() && name == ReactEvent)
        Log += "Reply|" + Request(ReactAction, ReactParameters) + "\n";
    return AnswerText(result, "ignored");
}

const kv_plugin_vtbl Table = {
    QueryInterface,         AddRef,         Release,         GetId,          GetTitle,
    GetVersionText,         GetDescription, GetContactEmail, GetHomePageUrl, GetCopyrightText,
    GetRequiredHostVersion, Attach,         ShowSettings,    Detach,         Notify};
// Built with KV_TEST_NO_REGISTER, nothing refers to this object.
[[maybe_unused]] kv_plugin Plugin = {&Table};

} // namespace

extern "C" {

#ifndef KV_TEST_NO_REGISTER
KV_PLUGIN_EXPORT kv_result RegisterPlugIn(kv_plugin** plugin)
{
    // The caller receives a reference of its own and is expected to release it.
    AddRef(&Plugin);
    *plugin = &Plugin;
    return KV_OK;
}
#endif

KV_PLUGIN_EXPORT const char* KvTestLog()
{
    // The pointer holds only until the log next changes.
    return Log.c_str();
}

KV_PLUGIN_EXPORT void KvTestClearLog()
{
    Log.clear();
}

KV_PLUGIN_EXPORT int KvTestReferences()
{
    return int(References);
}

KV_PLUGIN_EXPORT const char* KvTestRequest(const char* action, const char* parameters)
{
    Answer = Request(action, parameters);
    return Answer.c_str();
}

// Takes effect from the next matching event; an empty event name ends it.
KV_PLUGIN_EXPORT void KvTestReact(const char* event, const char* action, const char* parameters)
{
    ReactEvent = event;
    ReactAction = action;
    ReactParameters = parameters;
}
}
