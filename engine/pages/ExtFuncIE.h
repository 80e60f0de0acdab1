#pragma once

// Cookies and selected text from the pages that open browser windows show. The browser's object model
// is reached through the small interfaces below (the shell's window list, a browser window, its HTML
// document); the program installs no provider of its own, so the default list is empty and every
// routine answers empty text. Tests install a fake list through the service host.
// All routines run on the calling thread and answer empty text when nothing fits.

#include <QString>

// The HTML document a browser window shows.
class IHTMLDocument2 {
public:
    virtual ~IHTMLDocument2() = default;
    virtual QString URL() const = 0;
    virtual QString Cookie() const = 0;
    // The text of a range made from the current selection; empty without a selection.
    virtual QString SelectionText() const = 0;
    // The page's links collection.
    virtual int LinkCount() const = 0;
    virtual QString LinkTagName(int index) const = 0;
    virtual QString LinkHref(int index) const = 0;
};

class IWebBrowser2 {
public:
    virtual ~IWebBrowser2() = default;
    // Null when the window shows no HTML document (a folder, a picture, an empty window).
    virtual IHTMLDocument2* Document() = 0;
};

// The shell's list of open windows.
class IShellWindows {
public:
    virtual ~IShellWindows() = default;
    virtual int Count() const = 0;
    // Null for an item that is not a browser window.
    virtual IWebBrowser2* Item(int index) = 0;
};

// Never null: the installed list (core/ServiceHost.h), else an empty one.
IShellWindows* ShellWindows();

// The page URL and cookie text of a window; false (both empty) when it shows no HTML document.
bool GetDocumentURLAndCookie(IWebBrowser2* window, QString& url, QString& cookie);
// The richest cookie text of the open windows for `host`: a window whose (decoded) cookies contain the
// given ones wins at once; otherwise the last window whose URL holds the host.
QString GetIEWindowCookies(const QString& host, const QString& cookies);
// The window's selected text when its page holds a link to `linkURL`.
QString GetSelectedTextForLink(IWebBrowser2* window, const QString& linkURL);
// The first open window's answer of GetSelectedTextForLink; what the add-download window asks.
QString FindSelectedTextForLink(const QString& linkURL);
