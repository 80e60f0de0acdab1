/*
 * Runs one HTTP download with several workers, each fetching one entry of the shared section
 * table. StartWorker creates them, and AnalyseReply turns a worker's reply header into a verdict:
 * take the data, retry, stop, or leave it because the engine has already reacted by a restart,
 * pause or failure. Record, URL, Table and RunningWorkers are shared by all these steps, so
 * sections are restarted before a new address is set. Questions to the user can outlive the
 * engine's right to its record; code behind them must first check the watch or the answer
 * NoAnswer.
 */
#include "engine/http/DownloadHTTPFile.h"

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/pages/ExtFuncIE.h"
#include "engine/pages/TubeFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// Interface text sections of the messages used here.
constexpr int GeneralMessages = 3;
constexpr int UserMessages = 4;
constexpr int DownloadMessages = 7;
constexpr int OtherForms = 8;

// Restart reasons of RestartSections: 0 keeps the part file, 1 starts it from zero.
constexpr int KeepData = 0;
// Used where the received bytes no longer fit the file on the server; a mirror or a redirect uses
// KeepData instead, as the file is taken to be the same.
constexpr int FromZero = 1;

// The answer of a question after which the engine no longer serves its record in the state it asked in.
constexpr int NoAnswer = -1;

// A redirect chain longer than this without an accepted reply is a loop.
constexpr int MaxRedirects = 20;

// The blanks at both ends matter: the lookup searches for the extension with a blank on each side,
// so that "ph" is not found inside "php".
const QString PageExtensions = QStringLiteral(" htm html shtml php php3 asp ");

bool AcceptsRanges(const THTTPReplyHeader& reply)
{
    return reply.ValueHas(u"Accept-Ranges", u"bytes");
}

QString OriginOf(const TURL& url)
{
    return url.Protocol + QStringLiteral("://") + url.Host + QLatin1Char('/');
}

// The scheme's default port is left out of URLs we build; any other port is kept.
QString HostWithPort(const TURL& url)
{
    // Port 0 counts as not given. Port 8080 on http yields "host:8080", port 443 on https just
    // "host".
    const int standard = url.Protocol == "https" ? 443 : url.Protocol == "ftp" ? 21 : 80;
    return url.Port == standard || url.Port == 0 ? url.Host
                                                 : url.Host + QLatin1Char(':') + QString::number(url.Port);
}
} // namespace

void TNoWindowHTTPEngineServices::ShowLoginDialog(TDownloadFileData& record)
{
    record.ShowLoginDialog(QString());
}

// Falls back to a static object when no service is registered, so the result is never null and
// callers use it unchecked.
IHTTPEngineServices* HTTPEngineServices()
{
    static TNoWindowHTTPEngineServices none;
    IHTTPEngineServices* services = ServiceHost().HTTPEngine;
    return services ? services : &none;
}

// ---- header helpers ----

QString ContentTypeOf(const THTTPReplyHeader& header)
{
    // Parameters are cut off because callers compare with bare types: "text/html; charset=utf-8"
    // becomes "text/html".
    return header.Value(u"Content-Type").section(QLatin1Char(';'), 0, 0).trimmed();
}

// Reduces a name sent by the server to its last path part, so that it cannot lead into another
// folder: "dir/sub\name.txt" gives "name.txt". Control characters go first and blanks before the
// dot test, so that neither can hide a "..". An empty result means there is no usable name, and
// callers must be ready for it.
QString SanitiseServerFileName(const QString& name)
{
    QString plain;
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control)
            plain += c;
    plain = plain.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    if (plain == "." || plain == "..")
        return {};
    return plain;
}

namespace {

// The name of "filename*=charset'language'percent-encoded-bytes" (many servers send only this form),
// decoded and cleaned as the plain form is; empty when the value has no such part.
QString ExtendedDispositionName(const QString& value)
{
    // The pattern needs the asterisk before the equals sign, so the plain "filename=" form never
    // matches here. The value ends at a semicolon or a line break.
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*([^;\\r\\n]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = extended.match(value);
    if (!match.hasMatch())
        return {};
    QString text = match.captured(1).trimmed();
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && text.size() > 1)
        text = text.mid(1, text.size() - 2);
    // For "UTF-8''a%20b.txt" the part before the first apostrophe is the charset and everything
    // behind the second is the name, later apostrophes included; the result is "a b.txt". Charsets
    // other than the two named below go through PercentDecode.
    const QString charset = text.section(QLatin1Char('\''), 0, 0).trimmed();
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.section(QLatin1Char('\''), 2).toLatin1());
    QString name;
    if (charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        name = QString::fromUtf8(bytes);
    else if (charset.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        name = QString::fromLatin1(bytes);
    else
        name = PercentDecode(text.section(QLatin1Char('\''), 2));
    return SanitiseServerFileName(name);
}

} // namespace

// The plain form has priority; the extended one is read only when no "filename=" is found. Spacing
// and case around the equals sign are evened out first, so that the fixed offset of 9 characters
// lands on the value.
QString DispositionFileName(const THTTPReplyHeader& header)
{
    QString value = header.Value(u"Content-Disposition");
    if (value.isEmpty())
        return {};
    static const QRegularExpression spaced(QStringLiteral("filename\\s*=\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    value.replace(spaced, QStringLiteral("filename="));
    const int at = value.indexOf(QStringLiteral("filename="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return ExtendedDispositionName(value);
    QString name =
        value.mid(at + 9).section(QLatin1Char(';'), 0, 0).section(QLatin1Char('\r'), 0, 0).trimmed();
    // Each end is tested by itself, so a name with only an opening or only a closing quote is
    // freed of it too.
    for (const QChar quote : {QChar('"'), QChar('\'')}) {
        if (name.startsWith(quote))
            name.remove(0, 1);
        if (name.endsWith(quote))
            name.chop(1);
    }
    // Decoded before it is cut: an encoded separator or dot must not survive into the file name.
    return SanitiseServerFileName(PercentDecode(name));
}

// The total behind the slash of Content-Range comes first: "bytes 500-999/1234" gives 1234.
// Content-Length of a partial reply counts only the part sent, here 500, so allowLength must be
// false for such replies. An unknown total such as "*" does not convert and counts as 0; the
// result is never negative.
qint64 ReplySizeOf(const THTTPReplyHeader& header, bool allowLength)
{
    qint64 size = 0;
    const QString range = header.Value(u"Content-Range");
    if (!range.isEmpty())
        size = range.section(QLatin1Char('/'), 1).trimmed().toLongLong();
    if ((size == 0 || size == -1) && allowLength)
        size = header.Value(u"Content-Length").toLongLong();
    return qMax<qint64>(size, 0);
}

QString ResolveLocation(const TURL& current, const QString& location)
{
    const bool relative =
        location.startsWith('.') || location.startsWith('/') ||
        !(location.contains("tp:") || location.contains("https:") || location.contains("www."));
    if (!relative)
        return location;
    const QString base = current.Protocol + QStringLiteral("://") + HostWithPort(current);
    if (location.startsWith('/'))
        return base + location;
    if (location.startsWith('.') && location.contains('/'))
        return base + location.mid(location.indexOf('/'));
    if (location.startsWith('\\') && location.contains('/'))
        return base + '/' + location;
    // The query goes before the last slash is looked for, since it may hold slashes itself. With
    // the current path "/a/b.htm?u=/x/y" the location "c.zip" resolves to "/a/c.zip".
    QString path = current.Path.section(QLatin1Char('?'), 0, 0);
    path = path.left(path.lastIndexOf('/') + 1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return base + path + location;
}

// ---- engine ----

TDownloadHTTPFile::TDownloadHTTPFile(TDownloadFileData* record) : TDownloadFile(record) {}

// The workers were given pointers to this engine, so they are destroyed here, while all its
// members still exist.
TDownloadHTTPFile::~TDownloadHTTPFile()
{
    for (auto& worker : Workers)
        worker.reset();
}

TDownloadHTTPSection* TDownloadHTTPFile::Worker(int slot) const
{
    return slot >= 0 && slot < MaxWorkers ? Workers[slot].get() : nullptr;
}

// Cookies given with the record come before those of the browser, and their origin is the record's
// link rather than the current URL, which may be that of a redirect or mirror. When neither source
// has any, CookieText keeps its value, so a cookie received earlier survives a restart.
void TDownloadHTTPFile::TakeCookies()
{
    if (!Record || !URL)
        return;
    if (!Record->ExtraCookies.isEmpty()) {
        CookieText = Record->ExtraCookies;
        CookieOrigin = Record->HasLink() ? OriginOf(Record->Link()) : OriginOf(*URL);
        return;
    }
    const QString windowCookies = GetIEWindowCookies(URL->Host, QString());
    if (!windowCookies.isEmpty()) {
        CookieText = windowCookies;
        CookieOrigin = OriginOf(*URL);
    }
}

// Prepares a fresh run: clears the flags learned from earlier replies, frees idle workers and asks
// for sections only when none is left. With workers still busy it ends early, after renewing
// cookies and the section limit, so that no second set is started beside them.
void TDownloadHTTPFile::Start()
{
    if (Detached)
        return;
    TBusyScope busy(this);
    WholeFileSeen = false;
    ForceHTTP10 = false;
    WaitingForDialUp = false;
    FreeSpaceTested = false;
    // Video services and metalink servers answer the classic browser and HTTP/1.0 best.
    if (URL && IsVideoSiteOrMetalink(URL->Host, URL->URL)) {
        // An override that is already set stays, including the one ErrorReply sets after a 403 or
        // 404.
        if (UserAgentOverrideText.isEmpty() && Options)
            UserAgentOverrideText = Options->UserAgents[1];
        ForceHTTP10 = true;
    }
    for (int slot = 0; slot < MaxWorkers; ++slot)
        if (Workers[slot] && Workers[slot]->IsIdle())
            FreeWorker(slot);
    // Counted anew instead of decremented, because FreeWorker leaves RunningWorkers alone.
    RunningWorkers =
        int(std::count_if(Workers.begin(), Workers.end(), [](const auto& w) { return w != nullptr; }));
    TakeCookies();
    LastAllowedSections = GetMaxSections();
    if (RunningWorkers > 0)
        return;
    // A login in the URL itself wins over a stored one. This must happen before RequestSections,
    // since each worker gets the URL when it is set up.
    if (URL && URL->User.isEmpty() && SitePasswordList()) {
        if (const TSitePassword* site = SitePasswordList()->FindForURL(URL->URL);
            site && !site->User.isEmpty()) {
            URL->User = site->User;
            URL->Password = site->Password;
            URL->UseLogin = true;
        }
    }
    TDownloadFile::Start();
    SetState(dsDownloading);
    RequestSections();
}

void TDownloadHTTPFile::Pause(bool backToQueue)
{
    // Allows the stored site login to be tried once more on the next run; Fail does the same.
    SiteLoginTried = false;
    QueueAfterStop = backToQueue;
    SetState(dsPaused);
}

void TDownloadHTTPFile::Fail(bool countError)
{
    if (countError && Options && Options->UseErrorIgnoring && Record) {
        Record->ErrorCounted = true;
        Record->CloseProgressForm();
    }
    SiteLoginTried = false;
    SetState(dsError);
}

// Moves the part file only while there is nothing to lose: no bytes received and no part file on
// disk. SetPath takes the target path, so the four characters of ".KVF" are cut off: "a.zip.KVF"
// becomes "a.zip".
void TDownloadHTTPFile::SetPartFileName(const QString& partFilePath)
{
    if (!partFilePath.endsWith(".KVF") || partFilePath == PartFile->PartFilePath ||
        Table.ReceivedBytes() > 0 || QFile::exists(PartFile->PartFilePath))
        return;
    PartFile->SetPath(partFilePath.chopped(4));
}

// The mark is cleared with the worker, or the next one in this slot would be deleted in its place.
// RunningWorkers is not changed here; the caller must correct it.
void TDownloadHTTPFile::FreeWorker(int slot)
{
    Workers[slot].reset();
    DeleteMarks[slot] = false;
}

// Starts at most one worker per request. The request is used up even when the table has no section
// to give or no slot is free, so another one needs NewSectionWanted to be set again.
void TDownloadHTTPFile::StartWorker()
{
    if (!NewSectionWanted || RunningWorkers >= AllowedSectionsNow() || FState == dsPausing ||
        FState == dsErroring || !Record || !URL)
        return;
    NewSectionWanted = false;
    const int picked = Table.PickNextSection();
    if (picked < 0)
        return;
    const auto free =
        std::find_if(Workers.begin(), Workers.end(), [](const auto& w) { return w == nullptr; });
    if (free == Workers.end())
        return;
    const int slot = int(free - Workers.begin());
    // Incremented before use because log id 0 belongs to the engine's own lines. The counter lives
    // in the record, so a later engine of the same download goes on counting.
    const int logId = ++Record->WorkerCounter;
    QString referer = Record->Referer;
    if (referer.isEmpty() && Options && Options->UseAutoRefferer)
        referer = QStringLiteral("auto");
    const QString version =
        ForceHTTP10 || !Options || Options->HTTPVer.isEmpty() ? QStringLiteral("HTTP/1.0") : Options->HTTPVer;
    auto worker = std::make_unique<TDownloadHTTPSection>(this, this, slot, logId, IsHttps);
    worker->Setup(slot, URL.get(), version, Options ? Options->UserAgent : QString(),
                  Options && Options->UseCookies ? CookieText : QString(), CookieOrigin, referer, picked,
                  Proxy);
    // Stored in its slot and counted before Connect, so that anything Connect sets off already
    // finds the worker there.
    Workers[slot] = std::move(worker);
    AddLogLine(logId, lkInfo, QStringLiteral("Start new section [%1]").arg(slot + 1));
    Record->Log->AddWorker(logId);
    ++RunningWorkers;
    Workers[slot]->Connect();
}

// Frees marked workers once they have waited 120 passes and are idle. As long as one is not ready,
// DeletePending and the timer are set again, which brings the next pass.
void TDownloadHTTPFile::ReapMarkedWorkers()
{
    DeletePending = false;
    for (int slot = 0; slot < MaxWorkers; ++slot) {
        if (!DeleteMarks[slot])
            continue;
        TDownloadHTTPSection* worker = Workers[slot].get();
        if (!worker) {
            DeleteMarks[slot] = false;
            continue;
        }
        // Ticks stop at 120, but a worker that is still inside a handler is kept beyond that;
        // freeing it would pull the object away under its own running code.
        if (worker->GraceTicks < 120 || !worker->IsIdle()) {
            if (worker->GraceTicks < 120)
                ++worker->GraceTicks;
            DeletePending = true;
            ArmSectionTimer();
            continue;
        }
        FreeWorker(slot);
        RunningWorkers = qMax(0, RunningWorkers - 1);
        AddLogLine(0, lkInfo, QStringLiteral("Section deleted [%1]").arg(slot + 1));
        if (RunningWorkers == 0)
            LeaveStoppingWhenIdle();
        // With other workers left, new sections are asked for only after an accepted reply; with
        // none left there is nobody to wait for, so the request goes out at once.
        if ((Table.ReplyAccepted || RunningWorkers == 0) && FState == dsDownloading)
            RequestSections();
    }
}

// The index is that of the table entry, not the slot. Workers are touched only while the entry's
// End is 0; a busy one stays in RunningWorkers until it is really freed.
void TDownloadHTTPFile::DeleteSection(int index)
{
    for (int slot = 0; slot < MaxWorkers; ++slot) {
        TDownloadHTTPSection* worker = Workers[slot].get();
        if (!worker || worker->SectionIndex != index || Table[index].End != 0)
            continue;
        // A worker inside one of its own handlers is only stopped; the deletion pass frees it later.
        if (!worker->IsIdle()) {
            worker->Stop();
            continue;
        }
        FreeWorker(slot);
        RunningWorkers = qMax(0, RunningWorkers - 1);
        AddLogLine(0, lkInfo, QStringLiteral("Section deleted [%1]").arg(slot + 1));
    }
}

// Here keepIndex is a slot, unlike the entry index of DeleteSection and SectionDone. Stopped
// workers stay in their slots, so the count does not fall here; only when it is 0 already can a
// stopping state be left at once.
void TDownloadHTTPFile::StopSections(int keepIndex)
{
    TBusyScope busy(this);
    for (int slot = 0; slot < MaxWorkers; ++slot)
        if (slot != keepIndex && Workers[slot])
            Workers[slot]->Stop();
    if (RunningWorkers == 0)
        LeaveStoppingWhenIdle();
}

// An active worker is merely closed, an inactive one is marked for deletion when a restart is
// wanted, and ReapMarkedWorkers asks for new sections after freeing it. The request at the end is
// for an entry that no worker serves, where no such deletion would follow.
void TDownloadHTTPFile::SectionDone(int index, bool restart)
{
    TBusyScope busy(this);
    for (const auto& worker : Workers) {
        if (!worker || worker->SectionIndex != index)
            continue;
        if (worker->IsActive())
            worker->CloseIfActive();
        else if (restart)
            MarkSectionForDelete(worker->Slot);
        return;
    }
    if (restart && Table.ReplyAccepted && FState == dsDownloading)
        RequestSections();
}

void TDownloadHTTPFile::OnStatTimer()
{
    TBusyScope busy(this);
    if (!StatTimerDue())
        return;
    StatisticsTick();
    CheckSectionCount();
    // Every tick counts as one second, and the record gets them in lots of five.
    if (++DownloadTimeSeconds % 5 == 0 && Record)
        Record->AddDownloadTime(5);
    // When the error limit has ended the download, the workers must not get their tick any more,
    // as it could act on a run that is over.
    if (EnforceErrorLimit(LastSocketError))
        return;
    for (const auto& worker : Workers)
        if (worker)
            worker->SecondTick();
}

// Tells whether the download is moving, so that one bad reply does not fail it while other workers
// receive data. Three running workers count as moving without a look at their flags.
bool TDownloadHTTPFile::HasRecentData()
{
    if (RunningWorkers >= 3)
        return true;
    const bool seen =
        std::any_of(Workers.begin(), Workers.end(), [](const auto& w) { return w && w->DataSeen; });
    // Counts calls, not seconds: after a reset to 30, the 31st call clears the flags. The answer
    // was taken before that, so this call still reports the old data. As every call has this
    // effect, callers that need the answer twice keep it in a variable.
    if (RecentDataCountdown-- <= 0) {
        for (const auto& worker : Workers)
            if (worker)
                worker->DataSeen = false;
        RecentDataCountdown = 30;
    }
    return seen;
}

bool TDownloadHTTPFile::IsSectionServed(int index) const
{
    return std::any_of(Workers.begin(), Workers.end(),
                       [index](const auto& w) { return w && w->SectionIndex == index; });
}

void TDownloadHTTPFile::ParseRangeReply(int index, const QString& reply)
{
    TakeRangeStart(index, THTTPReplyHeader(reply.toUtf8()).RangeStart());
}

// Settles an entry whose position was negative because it asked for the end of the file. With a
// range start of 900 the entry begins at 900, and the first entry that is still all zero gets End
// 900, so that it stops where the tail begins. Entries with a known position are left alone, which
// lets AcceptedReply call this for every reply.
void TDownloadHTTPFile::TakeRangeStart(int index, qint64 rangeStart)
{
    if (index < 0 || index >= SectionTableEntries)
        return;
    TSectionEntry& entry = Table[index];
    if (entry.Start >= 0 && entry.Current >= 0)
        return;
    const qint64 tailStart = qMax<qint64>(0, rangeStart);
    if (entry.Start < 0) {
        entry.Start = tailStart;
        entry.Current = tailStart;
    } else {
        entry.Current = tailStart;
    }
    for (TSectionEntry& other : Table.Entries) {
        if (other.Start == 0 && other.Current == 0 && other.End == 0) {
            other.End = tailStart;
            break;
        }
    }
    TakeZipTailStart(tailStart);
}

// Answers false, with nothing changed, for an unusable address. An FTP mirror needs another
// engine, so the change is left to the record; an HTTP one keeps the received data and the present
// target path, whatever file name the mirror's URL has.
bool TDownloadHTTPFile::RestartWithMirror(const QString& url)
{
    const TURL parsed(url);
    if (!parsed.Valid || !Record)
        return false;
    if (parsed.Protocol == "ftp") {
        Record->ChangeURLDelayed(url);
    } else {
        RestartSections(KeepData);
        const QString target = Record->TargetPath.isEmpty() ? Record->GetTargetPath() : Record->TargetPath;
        SwitchURL(parsed, target);
        Record->RefreshFileName();
    }
    AddLogLine(0, lkInfo, QStringLiteral("Restart download with mirror: ") + StripURLLogin(url));
    return true;
}

// ---- reply analysis ----

TReplyVerdict TDownloadHTTPFile::AnalyseReply(int workerIndex, const THTTPReplyHeader& reply, qint64 position)
{
    TBusyScope busy(this);
    TDownloadHTTPSection* worker = Worker(workerIndex);
    if (!worker || !Record || !URL)
        return TReplyVerdict::Stopped;
    const TReplyVerdict verdict = AnalyseStatus(worker, reply, position);
    // Retired by whatever happened while a question was open: the worker stops.
    return Detached ? TReplyVerdict::Stopped : verdict;
}

TReplyVerdict TDownloadHTTPFile::AnalyseStatus(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                               qint64 position)
{
    // Stays false until AcceptedReply sets it; meanwhile SectionDone starts no further sections on
    // the strength of an earlier reply.
    Table.ReplyAccepted = false;
    LineBreak = reply.LineBreak();
    const int status = reply.Status();
    // In TunnelState 1 the success code goes back as it is, before the checks below could take the
    // header for that of the file.
    if (worker->TunnelState == 1 && (status == 200 || status == 206))
        return StatusVerdict(status);
    // Must come before the other tests for 200: a full reply to a conditional range request means
    // the file has changed, while WholeFileReply would take it for a server without ranges.
    if (status == 200 && ChangedSinceResume(worker, reply, position)) {
        AddLogLine(0, lkInfo,
                   QStringLiteral("File changed on the server (Last-Modified %1, was %2): download starts "
                                  "again from byte 0")
                       .arg(StripServerText(reply.ExactValue(u"Last-Modified")), LastModified));
        return ChangedFile(ReplySizeOf(reply, true), Table.SizeKnown() ? TotalSize() : 0, false);
    }
    if (status == 200) {
        // A 200 counts as the start of the whole file when ranges are refused, the length is
        // missing, or text comes without an offer of ranges. Otherwise it is accepted if the
        // section starts at 0 or the reply names the wanted position. A section at 5000 that gets
        // a plain 200 goes to WholeFileReply, since byte 0 must not be written at 5000.
        const bool text = ContentTypeOf(reply).startsWith(QLatin1String("text"), Qt::CaseInsensitive);
        if (WholeFileSeen || reply.Contains(u"accept-ranges: none") || !reply.Has(u"Content-Length") ||
            (text && !AcceptsRanges(reply)))
            return WholeFileReply(worker, reply, position);
        if (position < 1 || reply.RangeStart() == position)
            return AcceptedReply(worker, reply);
        return WholeFileReply(worker, reply, position);
    }
    if (status == 206)
        return PartialReply(worker, reply, position);
    if (status == 301 || status == 302 || status == 303 || status == 305 || status == 307)
        return Redirect(worker, reply);
    if (status == 401 || status == 407)
        return Authentication(worker, reply);
    return ErrorReply(worker, reply);
}

QString TDownloadHTTPFile::ResumeValidator() const
{
    // A mirror's dates are not the ones stored, and the ranges inside a remote archive keep their own.
    if (!Record || Record->MirrorsFlag() || Table.ZipContentsActive())
        return {};
    return LastModified;
}

bool TDownloadHTTPFile::ChangedSinceResume(const TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                           qint64 position) const
{
    if (position < 1 || worker->IfRangeSent.isEmpty())
        return false;
    // Without a date of its own the reply may come from a server that ignores ranges: handled as that.
    const QByteArray date = HeaderValue(reply.ExactValue(u"Last-Modified"));
    return !date.isEmpty() && date != worker->IfRangeSent;
}

TReplyVerdict TDownloadHTTPFile::PartialReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                              qint64 position)
{
    // A reply at 4096 for a section at 5000 is retried, one at 0 is handled as the whole file. A
    // negative start passes both tests and is accepted.
    const qint64 start = reply.RangeStart();
    // A range from 0 on a resumed section is the whole file again, as from a server that ignores ranges.
    if (position > 0 && start == 0)
        return WholeFileReply(worker, reply, position);
    // Any other range that does not start where the section goes on would put its bytes in the wrong
    // place. (The suffix request of a negative position learns its start from the reply.)
    if (position >= 0 && start >= 0 && start != position) {
        LogError(
            worker,
            QStringLiteral("Content-Range starts at %1, not at the requested %2").arg(start).arg(position));
        return TReplyVerdict::Retry;
    }
    return AcceptedReply(worker, reply);
}

TReplyVerdict TDownloadHTTPFile::WholeFileReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                                qint64 position)
{
    // Another worker already has the file or is receiving data, so this one gives way instead of
    // resetting the shared table. Resume mode 1 notes that the server sends no ranges;
    // AcceptedReply sets 2 when it does.
    if (WholeFileSeen || HasRecentData()) {
        SetSubState(ssReceiving, worker->SectionIndex);
        Record->SetResumeMode(1);
        // With no other worker fetching the whole file, a server without ranges can never send the rest:
        // each such attempt counts, so that the error limit ends the download.
        if (WholeFileSeen && RunningWorkers <= 1 && position > 0) {
            LogError(worker,
                     QStringLiteral("Server can't resume from byte %1 (no range support)").arg(position));
            CountError();
        }
        worker->Stop();
        return TReplyVerdict::Stopped;
    }
    const QString type = ContentTypeOf(reply);
    if (ContentTypeChanged(worker, type))
        return TReplyVerdict::Handled;
    // Once resuming has worked, larger progress is not thrown away unasked: with 60000 of 200000
    // bytes received a mirror is tried and then the user is asked, while with 40000 the download
    // simply starts over.
    if (Record->ResumeMode == 2 && TotalSize() > 100000 && Received > 50000) {
        LogError(worker, QStringLiteral("Error download. Resume mode changed"));
        if (RestartWithNextMirror() == 0) {
            if (!Record->PendingFileName.isEmpty())
                Record->ServerFileName.clear();
            // The hold lives to the end of the block and so spans both the failure and the
            // question. Fail comes first, so that the download is already stopped while the
            // question is open.
            const TQueueHold hold(Record->List);
            Fail(false);
            AskRestartFromZero(20121);
        }
        return TReplyVerdict::Handled;
    }
    return StartOver(worker, reply, type);
}

// Takes this very reply as the new beginning of the file. The table is reset first, then the
// worker is moved to entry 0 and the others are stopped, so that only this worker fills the new
// table.
TReplyVerdict TDownloadHTTPFile::StartOver(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply,
                                           const QString& type)
{
    RedirectCount = 0;
    TakeFileName(reply, type);
    LastModified = StripServerText(reply.ExactValue(u"Last-Modified"));
    Record->LastModified = LastModified;
    Record->SetResumeMode(1);
    if (Zip)
        Zip->SetMode(TZIP::Off);
    RestartFromZero();
    // After the reset the whole file is entry 0, whichever entry the worker was serving.
    worker->SectionIndex = 0;
    StopSections(worker->Slot);
    const qint64 size = ReplySizeOf(reply, true);
    // The size is compared while Record->Size still holds the old value; SetSize below overwrites
    // it. An equal size pauses the download and leaves the pending file as it is, any other makes
    // this a new file.
    if (!Record->PendingFileName.isEmpty()) {
        if (size == Record->Size)
            Pause(false);
        else
            StartAsNewFile();
    }
    TakeSetCookie(reply);
    Record->ContentType = StripServerText(type);
    Record->SetSize(size);
    if (!SizeKnownChecks(size, true))
        return TReplyVerdict::Handled;
    return FinalChecks(TReplyVerdict::WholeFile, size);
}

// Catches a page sent in place of the file: the type was known, was not "text/html", and now is.
// True means the reaction has been carried out and the reply must not be used. A record without a
// type passes, which is how the first reply gets through.
bool TDownloadHTTPFile::ContentTypeChanged(TDownloadHTTPSection* worker, const QString& newType)
{
    if (Record->ContentType.isEmpty() || newType.compare("text/html", Qt::CaseInsensitive) != 0 ||
        newType.compare(Record->ContentType, Qt::CaseInsensitive) == 0)
        return false;
    LogError(worker, QStringLiteral("Error download. Content-type changed"));
    if (RestartWithNextMirror() != 0)
        return true;
    const bool pending = !Record->PendingFileName.isEmpty();
    if (pending)
        Record->ServerFileName.clear();
    const TQueueHold hold(Record->List);
    Fail(false);
    if (pending) {
        AskRestartFromZero(20118);
        return true;
    }
    QString link = URL->URL;
    // Created before the dialog opens; when it no longer holds afterwards, neither the record nor
    // the engine may be touched.
    const TWaitWatch watch(this);
    const int answer = HTTPEngineServices()->ShowNotAFileDialog(
        MessageTitle(13052), link, FormatMessageText(Text(DownloadMessages, 20131), Record->GetDisplayName()),
        500);
    if (!watch.Holds())
        return true;
    // Answer 6 starts the file from zero, 1 goes on with the address in link; any other leaves the
    // download failed.
    if (answer == 6) {
        StartAsNewFile();
        Record->ContentType.clear();
        RestartFromZeroNow();
    } else if (answer == 1) {
        Record->ChangeURL(link);
    }
    return true;
}

void TDownloadHTTPFile::AskRestartFromZero(int textId, const QString& value2, const QString& value4)
{
    const QString text =
        FormatMessageText(Text(DownloadMessages, textId), Record->GetDisplayName(), value2, {}, value4);
    // NoAnswer is not 6 either, so a retired engine leaves here without touching its record.
    if (Ask(0, 13052, text, QStringLiteral("YES NO"), QStringLiteral("NO")) != 6)
        return;
    StartAsNewFile();
    // With the type empty, ContentTypeChanged lets the next reply pass; otherwise the same
    // question would come again.
    Record->ContentType.clear();
    RestartFromZeroNow();
}

// Shows a question and answers the button's number, 6 for yes, or NoAnswer when the watch no
// longer holds after the dialog. Callers must test for NoAnswer before they change the record for
// a "no", as DuplicateFound does.
int TDownloadHTTPFile::Ask(int kind, int captionId, const QString& text, const QString& buttons,
                           const QString& defaultButton)
{
    const TWaitWatch watch(this);
    const int answer = EngineMainWindowServices()->ShowMessageDialog({.Kind = kind,
                                                                      .Title = MessageTitle(captionId),
                                                                      .Text = text,
                                                                      .Seconds = 60,
                                                                      .Buttons = buttons,
                                                                      .DefaultButton = defaultButton});
    return watch.Holds() ? answer : NoAnswer;
}

QString TDownloadHTTPFile::MessageTitle(int id) const
{
    // The login is cut out of the address, as the title is visible on screen.
    return Text(GeneralMessages, id) + QLatin1Char(' ') + StripURLLogin(URL ? URL->URL : QString());
}

// Uses the name from the header only while the record has no target path. Otherwise, or without
// such a name, a video type may supply the extension, but again only for a record without a path.
void TDownloadHTTPFile::TakeFileName(const THTTPReplyHeader& reply, const QString& type)
{
    const QString name = DispositionFileName(reply);
    if (name.isEmpty() || !Record->TargetPath.isEmpty()) {
        const QString display = Record->GetDisplayName();
        QString made;
        const bool flv = type.compare("video/x-flv", Qt::CaseInsensitive) == 0 ||
                         type.compare("flv-application/octet-stream", Qt::CaseInsensitive) == 0;
        const bool mp4 = type.compare("video/mp4", Qt::CaseInsensitive) == 0 ||
                         type.compare("mp4-application/octet-stream", Qt::CaseInsensitive) == 0;
        // For "video/mp4" the name "watch" becomes "watch.mp4" and "clip.flv" becomes "clip.mp4";
        // a name that already contains the extension is kept.
        if (flv && !display.contains(".flv", Qt::CaseInsensitive))
            made = display + ".flv";
        else if (mp4 && !display.contains(".mp4", Qt::CaseInsensitive))
            made = display.endsWith(".flv", Qt::CaseInsensitive)
                       ? QString(display).replace(".flv", ".mp4", Qt::CaseInsensitive)
                       : display + ".mp4";
        if (!made.isEmpty() && Record->TargetPath.isEmpty())
            Record->GetTargetPath(made, true);
    } else {
        Record->GetTargetPath(name, false);
    }
    Record->AssignTargetPath();
    // Nothing is written before the first accepted reply, so the part file can still follow the name.
    if (Table.ReceivedBytes() == 0 && PartFile->PartFilePath != Record->TargetPath + ".KVF")
        PartFile->SetPath(Record->TargetPath);
}

// Takes over what the reply tells about the file and compares it with what is known. The old type,
// size and date are needed for these comparisons, so each is overwritten only after its own test.
TReplyVerdict TDownloadHTTPFile::AcceptedReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply)
{
    const bool whole = reply.Status() == 200;
    // From now on a further 200 is sent to WholeFileReply, which stops its worker: one worker is
    // enough for the whole file.
    if (whole)
        WholeFileSeen = true;
    TakeRangeStart(worker->SectionIndex, reply.RangeStart());
    // The request is repeated as HTTP/1.0, which has no chunked transfer. The flag also makes
    // StartWorker give later workers that version.
    if (worker->HTTPVersion == "HTTP/1.1" && reply.ValueHas(u"Transfer-Encoding", u"chunked")) {
        ForceHTTP10 = true;
        return TReplyVerdict::AsHTTP10;
    }
    const QString type = ContentTypeOf(reply);
    if (ContentTypeChanged(worker, type))
        return TReplyVerdict::Handled;
    TakeFileName(reply, type);
    Table.ReplyAccepted = true;
    RedirectCount = 0;
    const QString lastModified = StripServerText(reply.ExactValue(u"Last-Modified"));
    // For a partial reply only the total in Content-Range counts, as its length is that of the
    // part.
    const qint64 size = ReplySizeOf(reply, whole);
    if (!whole || AcceptsRanges(reply))
        Record->SetResumeMode(2);
    Record->ContentType = StripServerText(type);
    TakeSetCookie(reply);
    const qint64 known = Table.SizeKnown() ? TotalSize() : 0;
    // A difference of one byte is tolerated: with 1000 known, 1001 is the same file and 1002 a
    // changed one. A size of 0 on either side means unknown and never counts as a change.
    const bool sizeChanged = known > 0 && size > 0 && qAbs(size - known) > 1;
    // Dates are compared only when the option asks for it or a file is pending, and not with
    // mirrors, whose dates differ for the same file. A reply without a date differs from a stored
    // one and so counts as changed.
    const bool dateChanged =
        !sizeChanged && ((Options && Options->UseCheckLastModified) || !Record->PendingFileName.isEmpty()) &&
        !Record->MirrorsFlag() && !LastModified.isEmpty() && LastModified != lastModified;
    if (sizeChanged || dateChanged)
        return ChangedFile(size, known, sizeChanged);
    return UnchangedFile(worker, size, lastModified);
}

// Reacts to a file that is no longer the one begun. A new size leads to a mirror first, then to a
// question if data would be lost; a new date restarts at once. In both cases the body of the
// present reply is not used.
TReplyVerdict TDownloadHTTPFile::ChangedFile(qint64 size, qint64 known, bool sizeChanged)
{
    StartAsNewFile();
    TReplyVerdict result = TReplyVerdict::Retry;
    if (sizeChanged) {
        AddLogLine(0, lkInfo, QStringLiteral("File size already changed"));
        // A switch to a mirror restarts the sections too; the body of this reply is never taken.
        result = TReplyVerdict::Handled;
        if (RestartWithNextMirror() == 0) {
            AddLogLine(0, lkInfo, QStringLiteral("Pause download."));
            const TQueueHold hold(Record->List);
            // Yes is preset, so with nothing received the restart needs no question.
            int answer = 6;
            if (Received > 0) {
                Pause(false);
                // Chooses the default button: "NO" when the reply looks like an error page, that
                // is for HTML or less than half the known size. With 1000 known, 400 suggests "NO"
                // and 600 "YES". The record already holds the new reply's type here.
                const bool asPage =
                    Record->ContentType.Text().compare("text/html", Qt::CaseInsensitive) == 0 ||
                    known / 2 > size;
                const QString text =
                    FormatMessageText(Text(DownloadMessages, 20117), Record->GetDisplayName(),
                                      QString::number(known), {}, QString::number(size));
                answer = Ask(0, 13052, text, QStringLiteral("YES NO"), asPage ? "NO" : "YES");
            }
            if (answer == NoAnswer)
                return TReplyVerdict::Handled;
            if (answer == 6) {
                // The old size and date must go before the restart, or the next reply would be
                // compared with them and reported as changed again.
                Table.FileSize = 0;
                LastModified.clear();
                Record->LastModified.clear();
                RestartFromZeroNow();
            }
        }
    } else {
        Record->SetSize(size);
        Table.FileSize = 0;
        LastModified.clear();
        Record->LastModified.clear();
        AddLogLine(0, lkInfo, QStringLiteral("Restart download. File date already changed"));
        RestartFromZeroNow();
    }
    return FinalChecks(result, size);
}

TReplyVerdict TDownloadHTTPFile::UnchangedFile(TDownloadHTTPSection* worker, qint64 size,
                                               const QString& lastModified)
{
    // The pending file still matches the server's, so the download is paused and nothing new is
    // fetched.
    if (!Record->PendingFileName.isEmpty()) {
        Pause(false);
        return FinalChecks(TReplyVerdict::Accepted, size);
    }
    if (size > 0) {
        Record->SetSize(size);
        // A total one byte above the reported size is kept, in line with the tolerance in
        // AcceptedReply.
        if (TotalSize() != size + 1)
            Table.FileSize = size;
    }
    // With mirrors the date is not stored, since the next server may give another one for the same
    // file.
    if (!Record->MirrorsFlag()) {
        LastModified = lastModified;
        Record->LastModified = lastModified;
    }
    // Checks that may open a question run only while this is the sole worker, so that further
    // sections do not repeat them.
    if (RunningWorkers == 1) {
        if (!SizeKnownChecks(size, false))
            return TReplyVerdict::Handled;
    }
    Table.AwaitedSection = worker->SectionIndex;
    return FinalChecks(TReplyVerdict::Accepted, size);
}

// The order matters: the clash check may change the target path, the duplicate check looks for a
// file at that path, and disk space is of interest only if the download goes on. False means one
// of them has taken over, and callers then drop the reply.
bool TDownloadHTTPFile::SizeKnownChecks(qint64 size, bool firstReply)
{
    if (size > 0)
        PartFile->SetSizeKnown(size);
    return CheckTargetClash() && !DuplicateFound(firstReply) && CheckFreeSpace();
}

bool TDownloadHTTPFile::CheckFreeSpace()
{
    if (FreeSpaceTested || IsSizeProbe() || !Table.SizeKnown() || !Record->PendingFileName.isEmpty() ||
        FState != dsDownloading)
        return true;
    // Set before the test, so it runs once per Start, which clears the flag. A download that an
    // earlier check has paused does not get here.
    FreeSpaceTested = true;
    return PartFile->CheckDiskSpace();
}

// True means the file was found and the reply must not be used, even if the user chose to download
// again: the restart then fetches it anew.
bool TDownloadHTTPFile::DuplicateFound(bool firstReply)
{
    if (IsSizeProbe() || !Table.SizeKnown() || !Record->CheckSameFile || !Record->PendingFileName.isEmpty() ||
        FState != dsDownloading)
        return false;
    const qint64 size = TotalSize();
    const QString target = RemoveInvalidFileNameChars(Record->TargetPath.isEmpty() ? Record->GetTargetPath()
                                                                                   : Record->TargetPath);
    const bool partExists = QFile::exists(target + ".KVF");
    const bool mayAsk = firstReply || Record->ImgSrcForID < 1;
    const QFileInfo existing(target);
    // Same name and size count as a finished file only without a ".KVF" beside it, which would
    // mean that the download is still under way.
    if (existing.exists() && existing.size() == size && !partExists) {
        // Cleared before the question, so that the restart after a "yes" does not lead to it
        // again.
        Record->CheckSameFile = false;
        AddLogLine(0, lkInfo, QStringLiteral("File with same name and size already downloaded"));
        const TQueueHold hold(Record->List);
        Pause(false);
        const QString text = FormatMessageText(Text(DownloadMessages, 20119), target, QString::number(size));
        // When asking is not allowed, 7 stands for "no": the existing file is then noted as
        // pending without a dialog.
        const int answer = mayAsk ? Ask(3, 13054, text, QStringLiteral("YES NO"), QStringLiteral("NO")) : 7;
        if (answer == 6)
            RestartFromZeroNow();
        else if (answer != NoAnswer)
            Record->PendingFileName = target;
        return true;
    }
    if (!Options || !Options->UseSearchFileInHistory || partExists || !mayAsk || !HistoryInterface())
        return false;
    const QString found = HistoryInterface()->FindDownloadedFile(RecordURL(), size);
    if (found.isEmpty())
        return false;
    Record->CheckSameFile = false;
    AddLogLine(0, lkInfo,
               QStringLiteral("File with same name and size already downloaded (Found in History)"));
    const TQueueHold hold(Record->List);
    Pause(false);
    const QString text = FormatMessageText(Text(DownloadMessages, 20120), Record->GetDisplayName(),
                                           QString::number(size), {}, found);
    const int answer = Ask(3, 13054, text, QStringLiteral("YES NO"), QStringLiteral("NO"));
    if (answer == 6) {
        RestartFromZeroNow();
    } else if (answer != NoAnswer) {
        // The record now points at the file found in the history, which may lie in another folder,
        // so path and folder are changed together.
        Record->TargetPath = found;
        Record->SaveDir = QFileInfo(found).path() + QLatin1Char('/');
        Record->PendingFileName = found;
    }
    return true;
}

TReplyVerdict TDownloadHTTPFile::FinalChecks(TReplyVerdict result, qint64 size)
{
    // A size probe has what it wanted once the header is read, so it is paused before any data is
    // fetched.
    if (IsSizeProbe())
        Pause(false);
    if (size >= UnknownEnd) {
        AddLogLine(0, lkError, QStringLiteral("File size too big. Can't download this file"));
        Fail(false);
        return TReplyVerdict::Handled;
    }
    return result;
}

// Looks for a clash only before the first byte; later the target is settled and the data belongs
// to it. False means the clash took the download over, and the reply must be dropped.
bool TDownloadHTTPFile::CheckTargetClash()
{
    if (Table.ReceivedBytes() > 0)
        return true;
    const QString before = Record->TargetPath;
    const TWaitWatch watch(this);
    if (Record->ResolveTargetClash(false, false)) {
        // The clash question may have removed the download or retired this engine.
        if (watch.Serves())
            Record->TargetPath.clear();
        return false;
    }
    // The clash may have been solved by a new name, and the part file has to follow it.
    if (Record->TargetPath != before && !Record->TargetPath.isEmpty())
        PartFile->SetPath(Record->TargetPath);
    return true;
}

void TDownloadHTTPFile::TakeSetCookie(const THTTPReplyHeader& reply)
{
    // Only a field written in exactly this case counts; its value is then that of the first one of any case.
    if (!reply.Has(u"Set-Cookie", Qt::CaseSensitive))
        return;
    const QString value = reply.Value(u"Set-Cookie");
    if (value.isEmpty())
        return;
    // The new value replaces all earlier cookies instead of being added to them, and it is tied to
    // the host that the URL names now.
    CookieText = value;
    CookieOrigin = OriginOf(*URL);
}

TReplyVerdict TDownloadHTTPFile::Redirect(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply)
{
    const int code = reply.Status();
    const QString location = reply.Value(u"Location");
    if (location.isEmpty())
        return StatusVerdict(code);
    // Done while URL is still the old address, so that the cookie gets the origin of the server
    // that sent it, not of the redirect's target.
    TakeSetCookie(reply);
    // Kept in a variable because each call of HasRecentData moves its countdown and could clear
    // the flags between two tests.
    const bool recent = HasRecentData();
    // A server never chooses our proxy: 305 is not followed.
    if (code != 305 && ++RedirectCount <= MaxRedirects) {
        // The count includes this redirect, so the 21st in a row is refused; an accepted reply or
        // StartOver sets it back to 0. A 305 is sorted out before it is counted.
        QString newText = ResolveLocation(*URL, location);
        TURL newURL(newText);
        Record->ReportURL = StripURLLogin(newText);
        // A location that gives no usable address is tried once more as a path below the root of
        // the current host.
        if ((!newURL.Valid || newURL.Host.isEmpty()) && !recent && RunningWorkers <= 1)
            newURL = TURL(URL->Protocol + QStringLiteral("://") + HostWithPort(*URL) + '/' + location);
        if (newURL.Valid && !recent && RunningWorkers < 2)
            return FollowRedirect(newURL, code);
    }
    // While other workers are busy only this one stops; following the redirect would restart the
    // sections they are filling.
    if (recent || RunningWorkers != 1) {
        worker->Stop();
        return StatusVerdict(code);
    }
    // Reached by a lone worker when the chain is too long, the address is unusable or the code is
    // 305. A mirror is the last resort before the download fails.
    LogError(worker, Text(DownloadMessages, 20050) + ". " + Text(DownloadMessages, 20051));
    if (RestartWithNextMirror() == 0) {
        Balloon(1, Text(DownloadMessages, 20051));
        Fail(false);
        if (ShowInfoWhenError())
            HTTPEngineServices()->ShowMessageDialogWithDontAsk(1, Text(DownloadMessages, 20050),
                                                               Text(DownloadMessages, 20051) + "\r\n" +
                                                                   StripURLLogin(location),
                                                               Text(OtherForms, 30013), 30);
    }
    return StatusVerdict(code);
}

// Moves the download to the new address. The file is assumed to be the same, so received data is
// kept; an FTP address goes to the record instead, as this engine cannot serve it.
TReplyVerdict TDownloadHTTPFile::FollowRedirect(const TURL& newURL, int code)
{
    if (newURL.Protocol == "ftp") {
        Record->ChangeURLDelayed(newURL.URL);
    } else {
        const QString ext = QFileInfo(newURL.FileName).suffix().toLower();
        const QString ownExt = QFileInfo(Record->GetDisplayName()).suffix().toUpper();
        const QString extensions = QLatin1Char(' ') +
                                   (Options ? Options->DefaultDownloadExtensions : QString()).toUpper() +
                                   QLatin1Char(' ');
        // A file that is sent on to a page is treated as missing: "setup.zip" moved to
        // "/error.html" fails if ZIP is among the download extensions. A record whose type is
        // already HTML is let through. One extension is in lower and the other in upper case, each
        // to suit its list.
        if (!ext.isEmpty() && PageExtensions.contains(' ' + ext + ' ') &&
            Record->ContentType.Text().compare("text/html", Qt::CaseInsensitive) != 0 && !ownExt.isEmpty() &&
            extensions.contains(' ' + ownExt + ' ')) {
            AddLogLine(0, lkError,
                       QStringLiteral("File \"%1\" not found. Moved to %2")
                           .arg(Record->GetDisplayName(), StripURLLogin(newURL.URL)));
            Balloon(1, Text(DownloadMessages, 20130));
            Fail(false);
            return TReplyVerdict::Retry;
        }
        // The workers are stopped before the engine takes the new address, so no late byte of the old one
        // lands in the table laid out for the new one.
        RestartSections(KeepData);
        QString target = Record->TargetPath;
        if (target.isEmpty()) {
            // The URL's file name is decoded already (as UTF-8 where it is); decoding it again would turn
            // a literal "%41" into "A".
            const QString name = SanitiseServerFileName(newURL.FileName);
            target = Record->GetTargetPath(name.isEmpty() ? QStringLiteral("noname.htm") : name);
        }
        SwitchURL(newURL, target);
        Record->RefreshFileName();
    }
    AddLogLine(0, lkInfo, QStringLiteral("Restart download. Server reply code: %1").arg(code));
    return StatusVerdict(code);
}

// Handles refusals by site and proxy in the order stored login, NTLM handshake, question to the
// user. The handshake belongs to the worker and takes several replies, so this method is entered
// anew for each step.
TReplyVerdict TDownloadHTTPFile::Authentication(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply)
{
    TReplyVerdict result = StatusVerdict(401);
    ProxyBasicRefusedFlag = false;
    TNTLMHandShake& handshake = worker->Handshake;
    bool siteLoginApplied = false;
    // The flag allows one try per run, so a stored login that is refused as well leads on to the
    // dialog instead of an endless restart. Pause and Fail clear it.
    if (!handshake.Active && !SiteLoginTried) {
        SiteLoginTried = true;
        const TSitePassword* site = SitePasswordList() ? SitePasswordList()->FindForURL(URL->URL) : nullptr;
        if (site && !site->User.isEmpty()) {
            URL->User = site->User;
            URL->Password = site->Password;
            URL->UseLogin = true;
            RestartSections(KeepData);
            siteLoginApplied = true;
        }
    }
    // The text fits both "WWW-Authenticate" and "Proxy-Authenticate", so one test covers site and
    // proxy.
    if (reply.Raw().contains("Authenticate: NTLM") && !handshake.Active) {
        handshake.Start(reply.Raw());
        return TReplyVerdict::NtlmStep;
    }
    if (handshake.Active && handshake.Step == 1) {
        if (handshake.TakeChallenge(reply.Raw()))
            return TReplyVerdict::NtlmStep;
        // The handshake is ended before any return, so that a later refusal can begin a new one
        // instead of being stuck in this step.
        handshake.Finish();
        if (HasRecentData())
            return TReplyVerdict::Retry;
        LogError(worker, QString::fromLatin1(NTLMFailedText));
        Fail(false);
        return result;
    }
    // A refusal after the second step means the proxy did not take the login. Without data from
    // other workers the download fails before the warning opens.
    if (handshake.Active && handshake.Step == 2 && handshake.ForProxy) {
        handshake.Finish();
        if (HasRecentData())
            return TReplyVerdict::Retry;
        LogError(worker, QString::fromLatin1(NTLMFailedText));
        Balloon(1, Text(UserMessages, 14160));
        Fail(false);
        EngineMainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                                       .Title = Text(UserMessages, 14160),
                                                       .Text = Text(UserMessages, 14161),
                                                       .Seconds = 120});
        return result;
    }
    // Skipped when a stored login was just applied, since the restarted sections have yet to try
    // it.
    if (!siteLoginApplied || handshake.Active) {
        handshake.Finish();
        LogError(worker, QStringLiteral("Authorization failed"));
        if (!IgnoreErrors(result)) {
            const TWaitWatch watch(this);
            HTTPEngineServices()->ShowLoginDialog(*Record);
            // The dialog may have changed or removed the download, so it is failed only if the
            // watch still holds.
            if (watch.Holds())
                Fail(false);
        }
    }
    return result;
}

// Changes result only when it answers true, so callers can go on with their own verdict otherwise.
bool TDownloadHTTPFile::IgnoreErrors(TReplyVerdict& result) const
{
    if (!Options || !Options->UseErrorIgnoring)
        return false;
    result = TReplyVerdict::IgnoreErrors;
    return true;
}

// The common end of an error: a mirror first, then the user's wish to ignore errors, and failure
// with balloon and dialog last. Only the last step stops the download; result changes only in the
// second.
TReplyVerdict TDownloadHTTPFile::ErrorReaction(int captionId, int textId, bool ignorable,
                                               TReplyVerdict result)
{
    if (RestartWithNextMirror() != 0)
        return result;
    if (ignorable && IgnoreErrors(result))
        return result;
    Balloon(1, Text(DownloadMessages, textId));
    Fail(false);
    if (ShowInfoWhenError())
        HTTPEngineServices()->ShowMessageDialogWithDontAsk(
            1, Text(DownloadMessages, captionId),
            Text(DownloadMessages, textId) + "\r\n" + StripURLLogin(URL->URL), Text(OtherForms, 30013), 30);
    return result;
}

TReplyVerdict TDownloadHTTPFile::ErrorReply(TDownloadHTTPSection* worker, const THTTPReplyHeader& reply)
{
    // The status codes this table knows, with their log texts and message caption.
    struct TErrorRow {
        int Status;
        int FirstText;
        int SecondText;
        // Kept apart from FirstText because the two may differ: a 500 is logged with 20054 but
        // captioned with 20050.
        int Caption;
        // False for 414 and 502, which fail even when errors are to be ignored.
        bool Ignorable;
    };
    static constexpr TErrorRow Rows[] = {
        {400, 20052, 20053, 20052, true},  {403, 20054, 20055, 20054, true}, {404, 20054, 20056, 20054, true},
        {414, 20054, 20057, 20054, false}, {500, 20054, 20058, 20050, true}, {501, 20050, 20059, 20050, true},
        {502, 20060, 20061, 20060, false}, {503, 20050, 20062, 20050, true},
    };
    const int status = reply.Status();
    // The wanted range lies outside the file as the server sees it. SkipRange is set only if no
    // other worker receives data, as data would show that ranges work.
    if (status == 416) {
        if (!HasRecentData())
            worker->SkipRange = true;
        return TReplyVerdict::Retry;
    }
    if (status == 505) {
        ForceHTTP10 = true;
        return TReplyVerdict::AsHTTP10;
    }
    const auto row = std::find_if(std::begin(Rows), std::end(Rows),
                                  [status](const TErrorRow& r) { return r.Status == status; });
    // An unknown status is retried rather than failed. A lone worker without recent data also
    // drops the POST data, so the next try goes out without it.
    if (row == std::end(Rows)) {
        if (RestartWithNextMirror() != 0)
            return TReplyVerdict::Stopped;
        if (RunningWorkers == 1 && !PostData.isEmpty() && !HasRecentData())
            PostData.clear();
        return TReplyVerdict::Retry;
    }
    // Data arriving elsewhere shows that the address is good, so the error is taken as passing.
    if (HasRecentData())
        return TReplyVerdict::Retry;
    // Some servers turn away unknown programs, so a refusal is tried again under another user
    // agent. The override is then no longer empty, which limits this to one extra try.
    if ((status == 403 || status == 404) && UserAgentOverrideText.isEmpty() && Options &&
        !Options->UserAgents[1].isEmpty()) {
        UserAgentOverrideText = Options->UserAgents[1];
        return TReplyVerdict::Retry;
    }
    const QString logText =
        Text(DownloadMessages, row->FirstText) + ". " + Text(DownloadMessages, row->SecondText);
    // With a proxy the first 502 only sets the flag and is retried; the second is logged and
    // reported. Authentication clears the flag as well.
    if (status == 502) {
        if (!ProxyBasicRefusedFlag && Proxy) {
            ProxyBasicRefusedFlag = true;
            return TReplyVerdict::Retry;
        }
        LogError(worker, logText);
        ProxyBasicRefusedFlag = false;
        return ErrorReaction(row->Caption, row->SecondText, false, StatusVerdict(status));
    }
    if (status == 503) {
        // A server that names a time for the next try is simply asked again, without an error in
        // the log.
        if (reply.Contains(u"retry-after"))
            return TReplyVerdict::Retry;
        // The shortened word fits both "temporary" and "temporarily". Such a reply still tries a
        // mirror first, but is retried instead of failing.
        const bool temporary = reply.Contains(u"temporar");
        if (!temporary)
            LogError(worker, logText);
        if (RestartWithNextMirror() != 0)
            return StatusVerdict(status);
        TReplyVerdict result = StatusVerdict(status);
        if (IgnoreErrors(result))
            return temporary ? TReplyVerdict::Retry : TReplyVerdict::IgnoreErrors;
        if (temporary)
            return TReplyVerdict::Retry;
        return ErrorReaction(row->Caption, row->SecondText, false, StatusVerdict(status));
    }
    LogError(worker, logText);
    return ErrorReaction(row->Caption, row->SecondText, row->Ignorable, StatusVerdict(status));
}

// ---- small steps ----

void TDownloadHTTPFile::SwitchURL(const TURL& url, const QString& target)
{
    // Only address and target change; size, date and POST data are passed on, so that the table
    // and the bytes received so far stay usable with the new server.
    SetURLAndTarget(url, Proxy, target, TotalSize(), LastModified, PostData, AllFromFolder);
}

void TDownloadHTTPFile::RestartFromZeroNow()
{
    RestartSections(FromZero);
}

void TDownloadHTTPFile::LogError(TDownloadHTTPSection* worker, const QString& text)
{
    // Id 0 puts the line among the engine's own when no worker is concerned.
    AddLogLine(worker ? worker->LogId : 0, lkError, text);
}

void TDownloadHTTPFile::Balloon(int kind, const QString& text)
{
    if (Record)
        Record->ShowBalloonHint(kind, text);
}
