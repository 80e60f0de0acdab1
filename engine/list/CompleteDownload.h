#pragma once

// Completion of a download: the part file becomes the target (a clash with an existing file renamed,
// replaced or cancelled), the server's file date, the description files, the history entry and the
// follow-up of the main window. TDownloadFileData::Complete and its helpers are defined here.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "core/MainWindowServices.h"

class TDownloadFileData;

// What completion needs of the main window and the download dialogs. The main form implements all of it;
// code that runs without a window takes TNoWindowCompletionServices below.
class ICompletionServices {
public:
    virtual ~ICompletionServices() = default;
    // The download the tray balloon's click refers to.
    virtual void RememberLastCompleted(int downloadID) = 0;
    // The main window's shown history takes the entry the history file just got.
    virtual void AddToShownHistory(const QString& path, const QString& url, const QString& comment,
                                   qint64 size, double date) = 0;
    // The save dialog of the RENAME answer: the chosen path, empty when cancelled. The filter is written
    // as "description|patterns|description|patterns".
    virtual QString AskSaveFileName(const QString& proposal, const QString& filter,
                                    const QString& defaultExtension) = 0;
    virtual void RunAntivirusCheck(const QString& path) = 0;
    virtual void ShowCompletionPopup(TDownloadFileData& record) = 0;
    virtual bool IsRunningScheduledStart() const = 0;
    // Moves the complete download into the recycle bin of the list; its file stays.
    virtual void RecycleDownload(int downloadID) = 0;
    // The program's own downloads: the update check's answer and the news.
    virtual void EvaluateUpdateCheck(TDownloadFileData& record) = 0;
    virtual void EvaluateNews(TDownloadFileData& record) = 0;
    // The message box with its do-not-ask-again box (`message.DontAsk`).
    virtual int AskWithDontAsk(const TMessageDialog& message) = 0;
};

// Completion without a window: nothing is shown or remembered, the RENAME answer takes the proposed name,
// the download stays where it is, and the question is the engine's plain message box.
class TNoWindowCompletionServices : public ICompletionServices {
public:
    void RememberLastCompleted(int) override {}
    void AddToShownHistory(const QString&, const QString&, const QString&, qint64, double) override {}
    QString AskSaveFileName(const QString& proposal, const QString&, const QString&) override
    {
        return proposal;
    }
    void RunAntivirusCheck(const QString&) override {}
    void ShowCompletionPopup(TDownloadFileData&) override {}
    bool IsRunningScheduledStart() const override { return false; }
    void RecycleDownload(int) override {}
    void EvaluateUpdateCheck(TDownloadFileData&) override {}
    void EvaluateNews(TDownloadFileData&) override {}
    int AskWithDontAsk(const TMessageDialog& message) override;
};

// Never null: the installed services (core/ServiceHost.h), or TNoWindowCompletionServices.
ICompletionServices* CompletionServices();

// A server's Last-Modified text of an HTTP reply ("Sun, 06 Nov 1994 08:49:37 GMT") as local time; a time
// given as GMT or UTC is converted. Invalid when the text holds no month name or no usable date.
QDateTime ParseHTTPFileTime(const QString& text);
// The line of a file in "descript.ion": the name (quoted when it holds a blank), the description on one
// line and the URL in brackets.
QString DescriptIonLine(const QString& fileName, const QString& description, const QString& url);
