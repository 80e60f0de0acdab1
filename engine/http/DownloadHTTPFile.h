#pragma once

// The engine of one running HTTP or HTTPS download: up to ten section workers started one per pass of the
// section timer, the analysis of every reply header a worker receives (accept the body, start the file
// over, learn size, name, type and date, follow redirects, authenticate, retry, switch mirrors or stop
// with an error), the error limit once a second and the restarts. Everything runs on the one event loop;
// workers are freed only from the section timer, never inside their own handlers.

#include "engine/http/DownloadHTTPSection.h"
#include "engine/sections/DownloadFile.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>

class TDownloadFileData;

// What the reply analysis needs of the main window beyond the engine's message box: the not-a-file
// question, the error message with its do-not-show-again box and the login dialog. The main form
// implements it; without a window TNoWindowHTTPEngineServices answers as a closed dialog would.
class IHTTPEngineServices {
public:
    virtual ~IHTTPEngineServices() = default;
    // The download turned out to be a page: 6 download it as a page, 1 take the edited link, else nothing.
    virtual int ShowNotAFileDialog(const QString& title, QString& link, const QString& text, int seconds) = 0;
    virtual void ShowMessageDialogWithDontAsk(int kind, const QString& caption, const QString& text,
                                              const QString& checkText, int seconds) = 0;
    // The download's login dialog after a refused login.
    virtual void ShowLoginDialog(TDownloadFileData& record) = 0;
};

class TNoWindowHTTPEngineServices : public IHTTPEngineServices {
public:
    int ShowNotAFileDialog(const QString&, QString&, const QString&, int) override { return 2; }
    void ShowMessageDialogWithDontAsk(int, const QString&, const QString&, const QString&, int) override {}
    // The record's own dialog, made only where the download dialogs are installed.
    void ShowLoginDialog(TDownloadFileData& record) override;
};

// Never null: the installed services (core/ServiceHost.h), or TNoWindowHTTPEngineServices.
IHTTPEngineServices* HTTPEngineServices();

class TDownloadHTTPFile : public TDownloadFile, public IHTTPReplyAnalysis {
public:
    explicit TDownloadHTTPFile(TDownloadFileData* record);
    ~TDownloadHTTPFile() override;

    // Engine operations.
    void DeleteSection(int index) override;
    void StopSections(int keepIndex) override;
    void SectionDone(int index, bool restart) override;
    void OnStatTimer() override;
    bool HasRecentData() override;
    bool IsSectionServed(int index) const override;
    void ParseRangeReply(int index, const QString& reply) override;
    bool RestartWithMirror(const QString& url) override;
    void Start() override;
    void Pause(bool backToQueue) override;
    void Fail(bool countError) override;
    // The record fixed its target: the part file follows while nothing was written yet.
    void SetPartFileName(const QString& partFilePath) override;

    // The reply analysis (IHTTPReplyAnalysis).
    TReplyVerdict AnalyseReply(int workerIndex, const THTTPReplyHeader& reply, qint64 position) override;
    QString UserAgentOverride() const override { return UserAgentOverrideText; }
    bool ProxyBasicRefused() const override { return ProxyBasicRefusedFlag; }
    QString ResumeValidator() const override;
    void SetLastSocketError(int code) override { LastSocketError = code; }

    TDownloadHTTPSection* Worker(int slot) const;
    int ActiveWorkerCount() const { return RunningWorkers; }

    bool ForceHTTP10 = false;
    QString CookieText;
    // The scheme and host the cookies belong to: they never go to another server.
    QString CookieOrigin;
    int RecentDataCountdown = 0;
    bool SiteLoginTried = false;
    bool WholeFileSeen = false;
    QString LineBreak = QStringLiteral("\r\n");
    QString UserAgentOverrideText;
    bool ProxyBasicRefusedFlag = false;
    int LastSocketError = 0;
    bool FreeSpaceTested = false;
    int RedirectCount = 0; // followed redirects since the last accepted reply
    std::array<std::unique_ptr<TDownloadHTTPSection>, MaxWorkers> Workers;

private:
    // Section timer steps.
    bool HasSlotWorker(int slot) const override { return Workers[slot] != nullptr; }
    TSectionWorker* WorkerAt(int slot) const override { return Workers[slot].get(); }
    bool HasBusyWorker() const override
    {
        return std::any_of(Workers.begin(), Workers.end(), [](const auto& w) { return w && !w->IsIdle(); });
    }
    void StartWorker() override;
    void ReapMarkedWorkers() override;
    void FreeWorker(int slot);
    void TakeCookies();

    // Reply analysis steps.
    TReplyVerdict AnalyseStatus(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply, qint64 position);
    TReplyVerdict PartialReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply, qint64 position);
    TReplyVerdict WholeFileReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                 qint64 position);
    TReplyVerdict StartOver(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply, const QString& type);
    TReplyVerdict AcceptedReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply);
    void TakeRangeStart(int index, qint64 rangeStart);
    bool ContentTypeChanged(TDownloadHTTPSection* worker, const QString& newType);
    void TakeFileName(const THTTPReplyHeader& reply, const QString& type);
    TReplyVerdict ChangedFile(qint64 size, qint64 known, bool sizeChanged);
    // A whole file answering the If-Range of a resumed request with a newer date: the file changed.
    bool ChangedSinceResume(const TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                            qint64 position) const;
    TReplyVerdict UnchangedFile(TDownloadHTTPSection* worker, qint64 size, const QString& lastModified);
    // Once the size is known: target clash, duplicate and free-space checks; true when the download goes on.
    bool SizeKnownChecks(qint64 size, bool firstReply);
    // True when the same file was found on disk or in the history (the user was asked there).
    bool DuplicateFound(bool firstReply);
    bool CheckFreeSpace();
    TReplyVerdict FinalChecks(TReplyVerdict result, qint64 size);
    TReplyVerdict Redirect(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply);
    TReplyVerdict FollowRedirect(const TURL& newURL, int code);
    TReplyVerdict Authentication(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply);
    TReplyVerdict ErrorReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply);
    TReplyVerdict ErrorReaction(int captionId, int textId, bool ignorable, TReplyVerdict result);
    bool IgnoreErrors(TReplyVerdict& result) const;
    void TakeSetCookie(const THTTPReplyHeader& reply);
    void AskRestartFromZero(int textId, const QString& value2 = {}, const QString& value4 = {});
    int Ask(int kind, int captionId, const QString& text, const QString& buttons,
            const QString& defaultButton);
    void RestartFromZeroNow();
    void SwitchURL(const TURL& url, const QString& target);
    bool CheckTargetClash();
    void LogError(TDownloadHTTPSection* worker, const QString& text);
    void Balloon(int kind, const QString& text);
    QString MessageTitle(int id) const;
};

// Header helpers of the reply analysis, shared with tests.
// The content type up to ";"; empty without one.
QString ContentTypeOf(const THTTPReplyHeader& header);
// The file name a Content-Disposition field gives, percent-decoded and reduced to a plain name that stays
// inside its folder; empty when there is none or nothing usable is left.
QString DispositionFileName(const THTTPReplyHeader& header);
// The size from Content-Range (after "/"), else with allowLength from Content-Length; 0 when unknown.
qint64 ReplySizeOf(const THTTPReplyHeader& header, bool allowLength);
// A name from a server reduced to its last path part, without control characters; empty for "." and "..".
QString SanitiseServerFileName(const QString& name);
// The absolute URL a Location value names, relative to `current`.
QString ResolveLocation(const TURL& current, const QString& location);
