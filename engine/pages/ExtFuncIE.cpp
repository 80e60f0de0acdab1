/*
 * Reads cookies and selected text from the open browser windows that the service host supplies.
 * Both searches walk ShellWindows() by index and pass over windows without a document. The cookie
 * search prefers a match on cookie text to one on the host; the link search serves pending events
 * on its way.
 */
#include "engine/pages/ExtFuncIE.h"

#include "core/ServiceHost.h"
#include "core/URL.h"

#include <QCoreApplication>

namespace {

class TNoShellWindows : public IShellWindows {
public:
    int Count() const override { return 0; }
    IWebBrowser2* Item(int) override { return nullptr; }
};

// Serves the calling thread's own pending events, so that a long walk does not freeze its window.
void ProcessPendingMessages()
{
    QCoreApplication::processEvents();
}

} // namespace

IShellWindows* ShellWindows()
{
    static TNoShellWindows none;
    // With no windows installed, the empty list answers a count of 0, so callers loop zero times
    // and need no null test.
    IShellWindows* windows = ServiceHost().ShellWindows;
    return windows ? windows : &none;
}

bool GetDocumentURLAndCookie(IWebBrowser2* window, QString& url, QString& cookie)
{
    url.clear();
    cookie.clear();
    IHTMLDocument2* document = window ? window->Document() : nullptr;
    if (!document)
        return false;
    cookie = document->Cookie();
    url = document->URL();
    return true;
}

QString GetIEWindowCookies(const QString& host, const QString& cookies)
{
    const QString wanted = PercentDecode(cookies);
    IShellWindows* windows = ShellWindows();
    QString result;
    for (int i = 0; i < windows->Count(); ++i) {
        QString url;
        QString cookie;
        if (!GetDocumentURLAndCookie(windows->Item(i), url, cookie) || cookie.isEmpty())
            continue;
        // Empty wanted text would be contained in every cookie, so it is excluded here and the
        // host alone decides.
        if (!wanted.isEmpty() && PercentDecode(cookie).contains(wanted))
            return cookie;
        // The walk goes on after a host match: a later window holding the wanted cookies still
        // wins, otherwise the last host match is returned.
        if (url.contains(host))
            result = cookie;
    }
    return result;
}

QString GetSelectedTextForLink(IWebBrowser2* window, const QString& linkURL)
{
    IHTMLDocument2* document = window ? window->Document() : nullptr;
    if (!document || document->SelectionText().isEmpty())
        return {};
    const int count = document->LinkCount();
    for (int i = 0; i < count; ++i) {
        if (document->LinkTagName(i) == QLatin1String("A") && document->LinkHref(i) == linkURL)
            return document->SelectionText();
        // Serves events after the 10th, 20th link and so on (i = 9, 19).
        if ((i + 1) % 10 == 0)
            ProcessPendingMessages();
    }
    return {};
}

QString FindSelectedTextForLink(const QString& linkURL)
{
    if (linkURL.isEmpty())
        return {};
    IShellWindows* windows = ShellWindows();
    // The count is asked for anew each round, as events served in between may change the windows.
    for (int i = 0; i < windows->Count(); ++i) {
        IWebBrowser2* window = windows->Item(i);
        if (!window)
            continue;
        const QString text = GetSelectedTextForLink(window, linkURL);
        if (!text.isEmpty())
            return text;
        ProcessPendingMessages();
    }
    return {};
}
