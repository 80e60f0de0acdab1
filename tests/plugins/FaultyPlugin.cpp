// A plug-in that fails where a careless one would: it throws out of Notify and Detach, answers a failure
// from ShowSettings and, built with KV_TEST_FAIL_ID, throws from GetId.
#include <stdexcept>

#include "TestPluginCommon.h"

using namespace testplugin;

namespace {

int Notified = 0;

kv_result GetId(kv_text* result, kv_plugin*)
{
#ifdef KV_TEST_FAIL_ID
    (void)result;
    throw std::runtime_error("no identifier");
#else
    return AnswerText(result, KV_TEST_ID);
#endif
}

kv_result Attach(kv_plugin*, kv_plugin_host*)
{
    return KV_OK;
}

kv_result ShowSettings(kv_plugin*, const kv_char*)
{
    return KV_E_FAIL;
}

kv_result Detach(kv_plugin*)
{
    throw std::runtime_error("cannot detach");
}

kv_result Notify(kv_text*, kv_plugin*, const kv_char*, const kv_char*)
{
    ++Notified;
    throw std::logic_error("cannot take events");
}

const kv_plugin_vtbl Table = {
    QueryInterface,         AddRef,         Release,         GetId,          GetTitle,
    GetVersionText,         GetDescription, GetContactEmail, GetHomePageUrl, GetCopyrightText,
    GetRequiredHostVersion, Attach,         ShowSettings,    Detach,         Notify};
kv_plugin Plugin = {&Table};

} // namespace

extern "C" {

KV_PLUGIN_EXPORT kv_result RegisterPlugIn(kv_plugin** plugin)
{
    AddRef(&Plugin);
    *plugin = &Plugin;
    return KV_OK;
}

KV_PLUGIN_EXPORT int KvTestNotified()
{
    return Notified;
}
}
