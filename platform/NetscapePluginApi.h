/*
 * Declares only data layouts and function signatures, so that a browser and a plug-in built
 * separately can call each other through plain C structs. NP_InitializeFunc takes the browser's
 * table and NP_GetEntryPointsFunc the plug-in's. Later calls then name the instance by an NPP and
 * a stream by its NPStream pointer. Both sides must agree on the order and types of the fields,
 * since a slot is found by its offset and not by its name.
 */
#pragma once

#include <cstdint>

// The Netscape plug-in interface as far as the program's plug-in uses it: the entry points' results,
// the instance and stream records, and the two function tables the browser and the plug-in exchange.
using NPError = int16_t;
using NPMIMEType = char*;
using NPBool = unsigned char;

constexpr NPError NPERR_NO_ERROR = 0;
constexpr NPError NPERR_GENERIC_ERROR = 1;
constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
// The numbers are part of the interface, so the gaps at 4, 6 and 7 stay: renumbering would change
// what the other side reads.
constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;

constexpr uint16_t NP_EMBED = 1;
constexpr uint16_t NP_FULL = 2;

struct NPP_t {
    void* pdata; // the plug-in's
    void* ndata; // the browser's
};
using NPP = NPP_t*;

// `end` is the length in bytes, 0 when it is not known beforehand, so 0 does not prove an empty
// stream.
struct NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
    const char* headers;
};

struct NPWindow {
    void* window; // the window's handle: the QWidget the browser shows the plug-in in
    int32_t x, y;
    uint32_t width, height;
};

// Left incomplete: only pointers to it pass through newp and destroy, so code using this header
// cannot read its fields or size.
struct NPSavedData;

struct NPPrint {
    uint16_t mode;
    struct {
        NPBool pluginPrinted;
        NPBool printOne;
        void* platformPrint;
    } fullPrint;
};

using NPN_GetURLProcPtr = NPError (*)(NPP instance, const char* url, const char* target);
using NPN_MemAllocProcPtr = void* (*)(uint32_t size);
using NPN_MemFreeProcPtr = void (*)(void* pointer);
using NPN_InvalidateRectProcPtr = void (*)(NPP instance, void* rect);

struct NPNetscapeFuncs {
    uint16_t size;
    // For example, 0x0013 is major 0, minor 19.
    uint16_t version; // major in the high byte, minor in the low byte
    NPN_GetURLProcPtr geturl;
    NPN_MemAllocProcPtr memalloc;
    NPN_MemFreeProcPtr memfree;
    NPN_InvalidateRectProcPtr invalidaterect;
};

using NPP_NewProcPtr = NPError (*)(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                                   char* argv[], NPSavedData* saved);
using NPP_DestroyProcPtr = NPError (*)(NPP instance, NPSavedData** save);
using NPP_SetWindowProcPtr = NPError (*)(NPP instance, NPWindow* window);
using NPP_NewStreamProcPtr = NPError (*)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                         uint16_t* stype);
using NPP_DestroyStreamProcPtr = NPError (*)(NPP instance, NPStream* stream, NPError reason);
using NPP_StreamAsFileProcPtr = void (*)(NPP instance, NPStream* stream, const char* fname);
using NPP_WriteReadyProcPtr = int32_t (*)(NPP instance, NPStream* stream);
using NPP_WriteProcPtr = int32_t (*)(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                                     void* buffer);
using NPP_PrintProcPtr = void (*)(NPP instance, NPPrint* platformPrint);
using NPP_HandleEventProcPtr = int16_t (*)(NPP instance, void* event);
using NPP_URLNotifyProcPtr = void (*)(NPP instance, const char* url, NPError reason, void* notifyData);

// Filled in by the plug-in and called by the browser. A stream starts with newstream and ends with
// destroystream; between them its data comes through writeready and write, or as a file name
// through asfile, depending on the `stype` that newstream sets.
struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    void* javaClass;
};

extern "C" {
using NP_GetEntryPointsFunc = NPError (*)(NPPluginFuncs* pluginFuncs);
using NP_InitializeFunc = NPError (*)(NPNetscapeFuncs* browserFuncs);
using NP_ShutdownFunc = NPError (*)();
}
