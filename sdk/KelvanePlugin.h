/* The binary interface between the program and its plug-ins. A plug-in is a plain shared library in the
   program's "Plugins" folder that exports RegisterPlugIn. Both sides are tables of C function pointers
   behind an object pointer, reference counted, with interface identifiers; every method answers a
   kv_result (KV_OK or a failure code), and the program treats a failure as if the call had not happened.

   Texts are kv_text: zero-terminated UTF-16 preceded by its length in bytes (a uint32_t before the first
   character); the pointer is to the first character and NULL is the empty text. Every text that crosses
   the interface is made with kv_text_alloc and freed with kv_text_free, which use the one C allocator of
   the process, so either side may free what the other made. A text argument belongs to the caller. A text
   result goes into a variable the caller passes first: the method frees what the variable held, stores
   its new text there, and the caller frees that text. */
#ifndef KELVANE_PLUGIN_H
#define KELVANE_PLUGIN_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t kv_char;
typedef kv_char* kv_text;
typedef int32_t kv_result;

#define KV_OK ((kv_result)0)
#define KV_E_NOINTERFACE ((kv_result)0x80004002)
#define KV_E_FAIL ((kv_result)0x80004005)

typedef struct kv_guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} kv_guid;

/* {00000000-0000-0000-C000-000000000046} */
static const kv_guid KV_IID_IUNKNOWN = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
/* {B89E4634-0D71-4692-961F-CC76A7556257} */
static const kv_guid KV_IID_IPLUGIN = {
    0xB89E4634, 0x0D71, 0x4692, {0x96, 0x1F, 0xCC, 0x76, 0xA7, 0x55, 0x62, 0x57}};
/* {C0AC0818-2043-48FA-83B2-05B11B86D4B9} */
static const kv_guid KV_IID_IPLUGINHOST = {
    0xC0AC0818, 0x2043, 0x48FA, {0x83, 0xB2, 0x05, 0xB1, 0x1B, 0x86, 0xD4, 0xB9}};

static inline int kv_guid_equal(const kv_guid* a, const kv_guid* b)
{
    return memcmp(a, b, sizeof(kv_guid)) == 0;
}

/* A new text of `count` characters copied from `chars` (which may be NULL when count is 0); NULL when
   memory runs out. */
static inline kv_text kv_text_alloc(const kv_char* chars, uint32_t count)
{
    if (count > (UINT32_MAX - 8) / sizeof(kv_char))
        return NULL;
    uint32_t bytes = count * (uint32_t)sizeof(kv_char);
    char* block = (char*)malloc(sizeof(uint32_t) + bytes + sizeof(kv_char));
    if (!block)
        return NULL;
    memcpy(block, &bytes, sizeof bytes);
    kv_text text = (kv_text)(block + sizeof(uint32_t));
    if (count)
        memcpy(text, chars, bytes);
    text[count] = 0;
    return text;
}

static inline void kv_text_free(kv_text text)
{
    if (text)
        free((char*)text - sizeof(uint32_t));
}

/* The number of characters. */
static inline uint32_t kv_text_length(const kv_char* text)
{
    uint32_t bytes = 0;
    if (text)
        memcpy(&bytes, (const char*)text - sizeof(uint32_t), sizeof bytes);
    return bytes / (uint32_t)sizeof(kv_char);
}

/* Frees what the result variable held and stores the text there. */
static inline void kv_text_assign(kv_text* variable, kv_text text)
{
    kv_text_free(*variable);
    *variable = text;
}

typedef struct kv_plugin kv_plugin;
typedef struct kv_plugin_host kv_plugin_host;

/* What the program calls on a plug-in, in this order after the three reference-counting methods. */
typedef struct kv_plugin_vtbl {
    kv_result (*QueryInterface)(kv_plugin* self, const kv_guid* iid, void** object);
    uint32_t (*AddRef)(kv_plugin* self);
    uint32_t (*Release)(kv_plugin* self);
    /* A unique identifier of the plug-in. */
    kv_result (*GetId)(kv_text* result, kv_plugin* self);
    kv_result (*GetTitle)(kv_text* result, kv_plugin* self);
    kv_result (*GetVersionText)(kv_text* result, kv_plugin* self);
    kv_result (*GetDescription)(kv_text* result, kv_plugin* self);
    kv_result (*GetContactEmail)(kv_text* result, kv_plugin* self);
    kv_result (*GetHomePageUrl)(kv_text* result, kv_plugin* self);
    kv_result (*GetCopyrightText)(kv_text* result, kv_plugin* self);
    /* The lowest program version the plug-in needs: three numbers separated by dots. */
    kv_result (*GetRequiredHostVersion)(kv_text* result, kv_plugin* self);
    /* The program's host interface, valid until Detach. */
    kv_result (*Attach)(kv_plugin* self, kv_plugin_host* host);
    /* Opens the plug-in's settings; the text is "<language>" + the interface language + "</language>". */
    kv_result (*ShowSettings)(kv_plugin* self, const kv_char* language);
    /* The last call before the program unloads the plug-in. */
    kv_result (*Detach)(kv_plugin* self);
    /* An event of the program with its data; the result is ignored. */
    kv_result (*Notify)(kv_text* result, kv_plugin* self, const kv_char* event, const kv_char* data);
} kv_plugin_vtbl;

struct kv_plugin {
    const kv_plugin_vtbl* vtbl;
};

/* What a plug-in calls on the program. */
typedef struct kv_plugin_host_vtbl {
    kv_result (*QueryInterface)(kv_plugin_host* self, const kv_guid* iid, void** object);
    uint32_t (*AddRef)(kv_plugin_host* self);
    uint32_t (*Release)(kv_plugin_host* self);
    /* Carries out one action with its parameter text and answers its result text. */
    kv_result (*Request)(kv_text* result, kv_plugin_host* self, const kv_char* action,
                         const kv_char* parameters);
} kv_plugin_host_vtbl;

struct kv_plugin_host {
    const kv_plugin_host_vtbl* vtbl;
};

/* The one export of a plug-in library, named "RegisterPlugIn": stores the plug-in's interface, with a
   reference for the caller. */
typedef kv_result (*kv_register_plugin)(kv_plugin** plugin);
#define KV_REGISTER_PLUGIN_NAME "RegisterPlugIn"

#if defined(__GNUC__)
#define KV_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define KV_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
}
#endif

#endif
