/*
 * Supplies the shared entries of the plug-ins' function tables. They work on one static reference
 * count and ignore which object they are called on, apart from QueryInterface, which hands that
 * object out. Nothing is destroyed when the count reaches zero.
 */
#pragma once

// What both test plug-ins answer alike: their reference count and the texts that describe them, from
// the definitions their build gives (KV_TEST_ID, KV_TEST_TITLE, KV_TEST_VERSION).
#include "PluginTexts.h"

namespace testplugin {

inline uint32_t References = 0;

inline uint32_t AddRef(kv_plugin*)
{
    return ++References;
}

inline uint32_t Release(kv_plugin*)
{
    // Stays at zero on a surplus release, where an unsigned count would otherwise wrap round.
    return References ? --References : 0;
}

inline kv_result QueryInterface(kv_plugin* self, const kv_guid* iid, void** object)
{
    *object = nullptr;
    if (!kv_guid_equal(iid, &KV_IID_IUNKNOWN) && !kv_guid_equal(iid, &KV_IID_IPLUGIN))
        return KV_E_NOINTERFACE;
    *object = self;
    // The caller gets a new reference; a refused request leaves the count alone and the pointer
    // null.
    AddRef(self);
    return KV_OK;
}

inline kv_result GetTitle(kv_text* result, kv_plugin*)
{
    return AnswerText(result, KV_TEST_TITLE);
}

inline kv_result GetVersionText(kv_text* result, kv_plugin*)
{
    return AnswerText(result, "1.0");
}

inline kv_result GetDescription(kv_text* result, kv_plugin*)
{
    return AnswerText(result, "A plug-in of the tests");
}

inline kv_result GetContactEmail(kv_text* result, kv_plugin*)
{
    return AnswerText(result, "tests@localhost");
}

inline kv_result GetHomePageUrl(kv_text* result, kv_plugin*)
{
    return AnswerText(result, "http://127.0.0.1/");
}

inline kv_result GetCopyrightText(kv_text* result, kv_plugin*)
{
    return AnswerText(result, "(c) the tests");
}

inline kv_result GetRequiredHostVersion(kv_text* result, kv_plugin*)
{
    // The build's version is the host version asked for; the plug-in's own is fixed at 1.0.
    return AnswerText(result, KV_TEST_VERSION);
}

} // namespace testplugin
