#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/WindowMessages.h"

class T3RKRegistry;
struct TURLsList;

// The one line of tagged text a link travels in from a browser to the program. The receiver reads it
// without any unescaping, so a value holding "<" or ">" could close its element or plant another
// option: those characters (and control characters) are dropped from every value, and only these four
// elements are ever written. The cookies and description elements are left out when empty.
QString HandOffText(const QString& url, const QString& referer, const QString& cookies,
                    const QString& description = QString());

// How the add-ins reach the running program, or start it: the shared settings values, the registered
// messages and the command line. Each call reads the values afresh.
class TLinkHandOff {
public:
    TLinkHandOff();
    ~TLinkHandOff();

    // The helper object's road. True when the program took the link; false when the user refused it
    // (302), `ExeFile` is missing or the program could not be reached, so the browser downloads itself.
    bool PassFromHelper(const QString& url, const QString& referer, const QString& cookies);
    // The automation object's road for one link; false only when nothing could be handed over. The
    // description is the text the user selected on the page, if any.
    bool PassFromAutomation(const QString& url, const QString& referer, const QString& cookies,
                            const QString& description = QString());
    // Starts the program without a link; false when `ExeFile` names no program.
    bool StartProgramAlone() { return StartExeFile({}); }
    // The automation object's road for a list: "urls.xml" in the link-exchange folder, then the message
    // or "-addurls". False when the file could not be written.
    bool PassListFromAutomation(const TURLsList& list);
    // The plug-in's road: the bare URL. False when neither the message nor the start worked.
    bool PassFromPlugin(const QString& url);

    // The main window's handle from `ApplicationHandle`, 0 when empty or not a number.
    TWindowHandle ApplicationHandle();
    // Whether the program's application window exists (class "TApplication", caption "Kelvane").
    static bool ProgramWindowFound();

    // The waits of the start-and-wait road; tests drive the clock.
    std::function<void(int milliseconds)> Sleep;
    // Starts a program with an argument list; true when it started.
    std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;

    static constexpr int ProgramWaitPolls = 301;
    static constexpr int ProgramWaitPollMs = 300;
    static constexpr qint64 LinkRefused = 302;

private:
    // Sends "KVAddUrlMessage" (or another registered message) with the foreground lock off meanwhile;
    // `delivered` turns false when the window could not be reached.
    qint64 SendWithForegroundUnlocked(TWindowHandle window, const char* message, bool wait, bool& delivered);
    bool StartExeFile(const QStringList& arguments);
    void WaitForProgramAcceptingLinks();

    std::unique_ptr<T3RKRegistry> Store;
};
