// The Netscape-API plug-in: browsers open it full-page for the download types it claims, it hands the
// stream's URL to the program, refuses the data and sends the page back.
#include <QString>
#include <cstring>
#include <string>

#include "addins/npplugin/PluginWindow.h"

#include "addins/common/LinkHandOff.h"
#include "core/MakerSite.h"
#include "core/Reg3rk.h"
#include "platform/Com.h"
#include "platform/NetscapePluginApi.h"

namespace {

const std::string HomePage = std::string(Maker::Site) + "/";
constexpr int32_t WriteReadyAll = 0x0FFFFFFF;

// The browser's function table, set by NP_Initialize and null again after NP_Shutdown. Single
// functions may be missing too, so both the table and the entry are tested before a call.
NPNetscapeFuncs* Browser = nullptr;

T3RKRegistry& Store()
{
    // Built on the first call, not while the library is being loaded.
    static T3RKRegistry store("Kelvane");
    return store;
}

// The same URL offered twice in a row is handed over once; a third offer counts again.
bool IsRepeatedUrl(const QString& url)
{
    // For the offers A, A, A the first stores A, the second finds it and clears the setting, and
    // the third finds no A and is stored as new. For A, B, A none is a repeat, as only the last
    // URL is kept. The memory is a setting, so it is shared by all plug-in pages and outlives
    // them.
    if (Store().ReadSetting("PrevOperaURL", true) != url) {
        Store().WriteSetting("PrevOperaURL", url, true);
        return false;
    }
    Store().WriteSetting("PrevOperaURL", QString(), true);
    return true;
}

bool HandOffUrl(const QString& url, bool& repeat)
{
    // Reported separately because the result is false both for a skipped repeat and for a refused
    // link, and NewStream treats the two differently.
    repeat = IsRepeatedUrl(url);
    if (repeat)
        return false;
    TLinkHandOff handOff;
    return handOff.PassFromPlugin(url);
}

void Redraw(NPP instance)
{
    if (Browser && Browser->invalidaterect)
        Browser->invalidaterect(instance, nullptr);
    // Without a window PreviousProc is null and only the browser's own invalidation is asked for.
    if (auto* data = static_cast<TInstanceData*>(instance->pdata); data && data->PreviousProc)
        static_cast<TPluginWindow*>(data->PreviousProc)->Redraw();
}

// Gives the window back what it drew before the plug-in took it.
void DetachWindow(TInstanceData* data)
{
    // The destructor takes the event filter and the property off the window. Deleting null does
    // nothing, so this may run for an instance that never had a window, or twice in a row.
    delete static_cast<TPluginWindow*>(data->PreviousProc);
    data->PreviousProc = nullptr;
    data->Window = nullptr;
    data->WindowHandle = nullptr;
}

void NavigateToGoBackPage(NPP instance)
{
    // Held in a variable because geturl gets a bare pointer into it, which has to stay valid for
    // the whole call.
    const QByteArray page = ("file://" + Store().ReadSetting("InstallPath", true) + "/goback.htm").toUtf8();
    if (Browser && Browser->geturl)
        Browser->geturl(instance, page.constData(), "_self");
}

NPError New(NPMIMEType, NPP instance, uint16_t mode, int16_t, char*[], char*[], NPSavedData*)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    void* memory = Browser && Browser->memalloc ? Browser->memalloc(sizeof(TInstanceData)) : nullptr;
    if (!memory)
        return NPERR_OUT_OF_MEMORY_ERROR;
    // No constructor runs on this memory, so the zeros are the initial state: no window, no
    // painter, nothing handed over. DetachWindow and SetWindow rely on those null pointers.
    // TInstanceData therefore has to stay a plain struct; a member with a constructor or
    // destructor would break it.
    std::memset(memory, 0, sizeof(TInstanceData));
    static_cast<TInstanceData*>(memory)->Mode = mode;
    instance->pdata = memory;
    return NPERR_NO_ERROR;
}

NPError Destroy(NPP instance, NPSavedData**)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    // Has to precede memfree, because the painter keeps a pointer to this data and reads it when
    // painting.
    if (instance->pdata)
        DetachWindow(static_cast<TInstanceData*>(instance->pdata));
    // The block came from the browser's memalloc, so it goes back through the browser's memfree
    // and not through delete.
    if (instance->pdata && Browser && Browser->memfree)
        Browser->memfree(instance->pdata);
    instance->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPError SetWindow(NPP instance, NPWindow* window)
{
    if (!instance || !instance->pdata)
        return NPERR_INVALID_INSTANCE_ERROR;
    auto* data = static_cast<TInstanceData*>(instance->pdata);
    // A null window is how the browser takes its window away; the instance itself lives on and may
    // get another.
    if (!window || !window->window) {
        DetachWindow(data);
        return NPERR_NO_ERROR;
    }
    // The browser also calls this for a mere change of size. With the same handle the painter
    // stays and only the record is renewed; with a new one the old window is released before the
    // next is taken over.
    if (window->window != data->WindowHandle) {
        DetachWindow(data);
        data->PreviousProc = new TPluginWindow(static_cast<QWidget*>(window->window), data);
        data->WindowHandle = window->window;
    }
    // Has to follow DetachWindow, which clears this field.
    data->Window = window;
    Redraw(instance);
    return NPERR_NO_ERROR;
}

NPError NewStream(NPP instance, NPMIMEType, NPStream* stream, NPBool, uint16_t*)
{
    if (!instance || !instance->pdata)
        return NPERR_INVALID_INSTANCE_ERROR;
    auto* data = static_cast<TInstanceData*>(instance->pdata);
    bool repeat = false;
    const QString url = stream && stream->url ? QString::fromUtf8(stream->url) : QString();
    // There are three outcomes. A link that was taken leads to the go-back page, a refused one to
    // the home page, and a repeat navigates nowhere, so the plug-in's page stays and says that the
    // link was passed on.
    data->HandedOver = HandOffUrl(url, repeat) ? 1 : 0;
    // Shared by all plug-in windows, so the latest stream decides for each of them. It is set
    // before the redraw below, since the painter reads it to choose its text.
    TPluginWindow::LastWasRepeat = repeat;
    if (data->HandedOver)
        NavigateToGoBackPage(instance);
    else if (!repeat && Browser && Browser->geturl)
        Browser->geturl(instance, HomePage.c_str(), "_self");
    Redraw(instance);
    return NPERR_NO_ERROR;
}

NPError DestroyStream(NPP instance, NPStream*, NPError)
{
    return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

void StreamAsFile(NPP, NPStream*, const char*) {}

int32_t WriteReady(NPP, NPStream*)
{
    // A positive count makes the browser go on to call Write, which then ends the stream; with 0
    // it would hold the data back and ask again.
    return WriteReadyAll;
}

// -1 ends the stream: the program downloads the file, the browser never does.
int32_t Write(NPP, NPStream*, int32_t, int32_t, void*)
{
    return -1;
}

void Print(NPP instance, NPPrint* print)
{
    // Zero says that the plug-in printed nothing, which leaves a full-page print to the browser.
    // Embedded printing is left untouched.
    if (instance && print && print->mode == NP_FULL)
        print->fullPrint.pluginPrinted = 0;
}

void URLNotify(NPP, const char*, NPError, void*) {}

// The browser's table as filled by NP_GetEntryPoints. NP_Initialize adds urlnotify to it only if
// that call came first.
NPPluginFuncs* PluginTable = nullptr;

} // namespace

KV_COM_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs)
{
    if (!funcs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    funcs->version = 9;
    funcs->newp = New;
    funcs->destroy = Destroy;
    funcs->setwindow = SetWindow;
    funcs->newstream = NewStream;
    funcs->destroystream = DestroyStream;
    funcs->asfile = StreamAsFile;
    funcs->writeready = WriteReady;
    funcs->write = Write;
    funcs->print = Print;
    // No event handler: the plug-in draws in a real window and gets its events there.
    funcs->event = nullptr;
    PluginTable = funcs;
    return NPERR_NO_ERROR;
}

KV_COM_EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs)
{
    if (!funcs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    Browser = funcs;
    // The high byte is the major version, the low byte the minor. 19 gives major 0 and minor 19,
    // so it is accepted and gets urlnotify below; 256 gives major 1 and is refused.
    if ((funcs->version >> 8) > 0)
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if ((funcs->version & 0xFF) > 8 && PluginTable) {
        PluginTable->urlnotify = URLNotify;
        PluginTable->javaClass = nullptr;
    }
    return NPERR_NO_ERROR;
}

KV_COM_EXPORT NPError NP_Shutdown()
{
    Browser = nullptr;
    return NPERR_NO_ERROR;
}

// The MIME types the plug-in claims, as a browser reads them from the library.
KV_COM_EXPORT const char* NP_GetMIMEDescription()
{
    // An entry reads type:extensions:description, and semicolons separate the entries. Some types
    // are split across two literals, such as "video/" and "x-ms-wm", which join only if no blank
    // is put between them.
    return "application/x-msdownload:nope:Not Applicable (*.nope);application/x-compressed:nope:;"
           "application/zip:nope:;application/octet-stream:nope:;application/x-zip-compressed:nope:;"
           "application/arj:nope:;application/rar:nope:;application/x-tar:nope:;audio/mpeg:nope:;"
           "audio/x-mpeg:nope:;audio/mp3:nope:;video/msvideo:nope:;video/x-msvideo:nope:;video/mpeg:nope:;"
           "video/x-mpeg:nope:;video/quicktime:nope:;application/x-rar-compressed:nope:;"
           "application/x-msdos-program:nope:;audio/x-ms-wma:nope:;audio/x-mpeg:nope:;video/divx:nope:;video/"
           "x-ms-wm:nope:;"
           "video/x-ms-wmv:nope:;video/x-ms-wmx:nope:;application/x-7z-compressed:nope:;application/"
           "msi:nope:;"
           "application/exe:nope:;application/x-exe:nope:;application/dos-exe:nope:;application/"
           "x-winexe:nope:;"
           "application/msdos-windows:nope:;application/metalink+xml:nope:;video/x-matroska:nope:";
}
