#pragma once

// Completion of a download: the part file becomes the target (a clash with an existing file renamed,
// replaced or cancelled), the server's file date, the description files, the history entry and the
// follow-up of the main window. TDownloadFileData::Complete and its helpers are defined here.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class TDownloadFileData;

// What completion needs of the main window and the download dialogs; the do-nothing default answers as
// a closed dialog would.
class ICompletionServices {
public:
    virtual ~ICompletionServices() = default;
    // The download the tray balloon's click refers to.
    virtual void RememberLastCompleted(int /*downloadID*/) {}
    // The main window's shown history takes the entry the history file just got.
    virtual void AddToShownHistory(const QString& /*path*/, const QString& /*url*/,
                                   const QString& /*comment*/, qint64 /*size*/, double /*date*/)
    {
    }
    // The save dialog of the RENAME answer: the chosen path, empty when cancelled.
    virtual QString AskSaveFileName(const QString& proposal, const QString& /*filter*/,
                                    const QString& /*defaultExtension*/)
    {
        return proposal;
    }
    virtual void RunAntivirusCheck(const QString& /*path*/) {}
    virtual void ShowCompletionPopup(TDownloadFileData& /*record*/) {}
    virtual bool IsRunningScheduledStart() const { return false; }
    // Moves the download into the recycle bin of the list; its file stays.
    virtual void RecycleDownload(int /*downloadID*/) {}
    // The program's own downloads: the update check's answer and the news.
    virtual void EvaluateUpdateCheck(TDownloadFileData& /*record*/) {}
    virtual void EvaluateNews(TDownloadFileData& /*record*/) {}
    // The message box with a do-not-ask-again box: ticking it clears `option`. By default the plain box.
    virtual int AskWithDontAsk(int kind, const QString& title, const QString& text, int seconds,
                               const QString& buttons, const QString& defaultButton,
                               const QString& checkCaption, bool& option);
};

// Never null: the installed services (core/ServiceHost.h), or the do-nothing default.
ICompletionServices* CompletionServices();

// A server's Last-Modified text of an HTTP reply ("Sun, 06 Nov 1994 08:49:37 GMT") as local time; a time
// given as GMT or UTC is converted. Invalid when the text holds no month name or no usable date.
QDateTime ParseHTTPFileTime(const QString& text);
// The line of a file in "descript.ion": the name (quoted when it holds a blank), the description on one
// line and the URL in brackets.
QString DescriptIonLine(const QString& fileName, const QString& description, const QString& url);
