/*
 * Takes a finished download from its part file to its final name and does what follows: history,
 * description files, file date, notices and clean-up. Complete() drives it: it settles the name,
 * asking about page extensions and existing files, moves the data, then records and announces the
 * result. A page that only led to another address goes back into the queue instead. Dialogs can
 * outlive the record, so a TRecordWatch is checked after them before the record is touched again.
 * TargetPath locates the part files until the move succeeds and the finished file afterwards.
 */
#include "engine/list/CompleteDownload.h"

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "engine/archives/ZIP.h"
#include "engine/ftp/FTPRemoteFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTimeZone>

namespace {
constexpr int GeneralMessages = 3;
constexpr int DownloadMessages = 7;
// The attempts follow each other without a pause.
constexpr int MoveAttempts = 40;
// The blanks around each word let a search for " HTM " match whole extensions only.
const QString PageExtensions = QStringLiteral(" HTM HTML PHTML PHP CGI PL TXT ");

// Settings read here; a record without a settings object completes with every option off.
const TProgrammOptions& OptionsOf(const TDownloadFileData& record)
{
    static const TProgrammOptions* none = nullptr;
    if (record.Options)
        return *record.Options;
    if (ProgrammOptions())
        return *ProgrammOptions();
    // Made once on first need and kept until the program ends, so the returned reference stays
    // valid.
    if (!none)
        none = new TProgrammOptions();
    return *none;
}

QString UserDateTime(const QDateTime& time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

bool InAutoUpdateCategory(const TDownloadFileData& record)
{
    return MyNodeList() && MyNodeList()->IsAutoUpdateNode(record.NodeID);
}

TDownloadFile* EngineOf(const TDownloadFileData& record)
{
    // Null when there is no engine and also when the engine is of another type, so callers need
    // only one check.
    return dynamic_cast<TDownloadFile*>(record.Engine.get());
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(); if a write fails,
    // the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// Zero stands for "no year": a time such as "08:49:37" fails the conversion, and a day such as "6"
// fails the range.
int YearOf(const QString& word)
{
    bool ok = false;
    const int year = word.toInt(&ok);
    return ok && year >= 1900 && year <= 2099 ? year : 0;
}

// The file name the download takes, asked about its extension when a page arrived under a file's name.
QString AskPageExtension(TDownloadFileData& record, QString final)
{
    if (record.ContentType != "text/html" || record.IsInternal)
        return final;
    const QString ext = QFileInfo(final).suffix().toUpper();
    const QString builtIn = QLatin1Char(' ') + OptionsOf(record).DefaultDownloadExtensions.toUpper() + ' ';
    if (PageExtensions.contains(' ' + ext + ' ') && !ext.isEmpty())
        return final;
    // The question is left for names without an extension and for those in the user's list of
    // download extensions, such as a page that arrived as "setup.zip". Any other extension is kept
    // without asking.
    if (!ext.isEmpty() && !builtIn.contains(' ' + ext + ' '))
        return final;
    const QString name = QFileInfo(final).fileName();
    const QString text = FormatMessageText(InterfaceTextOrNumber(DownloadMessages, 20116), name, name);
    if (EngineMainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                       .Title = InterfaceTextOrNumber(GeneralMessages, 13054),
                                                       .Text = text,
                                                       .Seconds = 30,
                                                       .Buttons = "YES NO",
                                                       .DefaultButton = "YES"}) != 6)
        return final;
    // The old extension stays in front: "setup.zip" becomes "setup.zip.htm". The path is then
    // taken anew from GetTargetPath().
    record.SaveAs = name + ".htm";
    return RemoveInvalidFileNameChars(record.GetTargetPath());
}

void RecordInHistory(TDownloadFileData& record, qint64 size)
{
    // Internal downloads and the resources fetched for a page never enter the history.
    if (!OptionsOf(record).UseHistory || record.IsInternal || record.ImgSrcForID >= 1)
        return;
    if (HistoryInterface())
        HistoryInterface()->QueueRecord(record.TargetPath, record.URL, record.Date, size, record.Comment);
    CompletionServices()->AddToShownHistory(record.TargetPath, record.URL, record.Comment, size, record.Date);
}

// The part file that is to take the final name is present (the engine's own name counts too).
bool PartFilePresent(const TDownloadFileData& record)
{
    const TDownloadFile* engine = EngineOf(record);
    return QFile::exists(record.TargetPath + ".KVF") || (engine && QFile::exists(engine->PartFilePath()));
}

// An existing file gives way only to a part file that is there to replace it: without one (another
// process took it, or it was deleted) a replacing answer would lose the only copy.
void RemoveReplacedFile(const TDownloadFileData& record, const QString& final)
{
    if (PartFilePresent(record))
        QFile::remove(final);
}

// The clash with an existing file at `final`: false when the user cancelled (the new data is dropped).
bool ResolveExistingFile(TDownloadFileData& record, QString& final)
{
    const TProgrammOptions& options = OptionsOf(record);
    record.AddLogLine(0, lkInfo, QStringLiteral("Destination file already exists"));
    if (options.UseAutoRenameFileOnDisk) {
        final = MakeUniqueFileName(final);
        record.SaveAs = QFileInfo(final).fileName();
        record.AddLogLine(0, lkInfo, QStringLiteral("Use auto rename. Rename to ") + record.SaveAs);
        return true;
    }
    if (InAutoUpdateCategory(record)) {
        RemoveReplacedFile(record, final);
        return true;
    }
    const QString text = FormatMessageText(InterfaceTextOrNumber(DownloadMessages, 20110), final);
    const TRecordWatch watch(record);
    // A RENAME cancelled in its save dialog asks again; a question that keeps failing ends as REPLACE.
    for (int round = 0; round < 100; ++round) {
        const int answer = EngineMainWindowServices()->ShowMessageDialog(
            {.Kind = mkQuestion,
             .Title = InterfaceTextOrNumber(GeneralMessages, 13054),
             .Text = text,
             .Seconds = 50,
             .Buttons = "REPLACE RENAME CANCEL",
             .DefaultButton = "REPLACE"});
        // The download removed meanwhile keeps its files as they are.
        if (!watch.Get())
            return false;
        // Cancelling drops the new data with its reserve table and leaves the existing file alone.
        // The history entry is made here with size 0, because Complete() skips its own while the
        // final name is taken.
        if (answer == 2) {
            QFile::remove(record.TargetPath + ".KVF");
            QFile::remove(record.TargetPath + ".KVFr");
            RecordInHistory(record, 0);
            if (options.IUseUnreadReadMark)
                record.NotRead = true;
            return false;
        }
        // Answer 7 asks for another name; every remaining answer leaves the loop and replaces the
        // file.
        if (answer != 7)
            break;
        const QString ext = QFileInfo(final).suffix();
        const QString filter = ext.isEmpty() ? QStringLiteral("All files (*.*)|*.*")
                                             : QStringLiteral("*.%1|*.%1|All files (*.*)|*.*").arg(ext);
        const QString chosen = CompletionServices()->AskSaveFileName(MakeUniqueFileName(final), filter, ext);
        if (!watch.Get())
            return false;
        if (chosen.isEmpty())
            continue;
        final = chosen;
        record.SaveAs = QFileInfo(final).fileName();
        break;
    }
    // Also reached after a rename, since the user may have picked the name of another existing
    // file in the save dialog.
    RemoveReplacedFile(record, final);
    return true;
}

// The engine's handle is closed before each attempt, because Windows can refuse to rename a file
// that is held open. QFile::rename() does not overwrite, so `final` must be free by now. The
// second rename covers a part file that lies under the engine's own name.
bool MovePartFile(TDownloadFileData& record, const QString& part, const QString& final)
{
    for (int attempt = 0; attempt < MoveAttempts; ++attempt) {
        TDownloadFile* engine = EngineOf(record);
        if (engine)
            engine->ClosePartFileHandle();
        if (QFile::rename(part, final))
            return true;
        if (engine && QFile::rename(engine->PartFilePath(), final))
            return true;
    }
    return false;
}

// Moves the finished data to `final`; false when it stays where it is.
bool MoveToFinal(TDownloadFileData& record, QString& final)
{
    const QString part = record.TargetPath + ".KVF";
    bool moved = false;
    if (QFile::exists(part)) {
        // With no part file, only a download of size 0 can still succeed: its empty file is
        // created directly.
        moved = MovePartFile(record, part, final);
    } else if (record.Size == 0) {
        QFile empty(final);
        moved = empty.open(QIODevice::WriteOnly);
    }
    if (moved) {
        record.AddLogLine(0, lkInfo, QStringLiteral("Downloaded file moved to ") + final);
        return true;
    }
    if (!QFile::exists(part))
        return false;
    // Fallback when the final name cannot be taken: the data goes to TargetPath, and a file
    // already there moves to the recycle bin. `final` is changed to match, so that the caller
    // works on the file's real place.
    if (QFile::exists(record.TargetPath))
        DeleteToRecycleBin(record.TargetPath);
    if (!QFile::rename(part, record.TargetPath))
        return false;
    record.AddLogLine(0, lkError, QStringLiteral("Can't move file to: ") + final);
    final = record.TargetPath;
    record.AddLogLine(0, lkInfo, QStringLiteral("Downloaded file renamed to: ") + final);
    return true;
}

// Neither the finished data nor a file under the final name exists: nothing was downloaded that the
// list could point at, so the download is not complete.
void FailWithoutData(TDownloadFileData& record, const QString& final)
{
    record.AddLogLine(0, lkError,
                      QStringLiteral("Can't move file to: %1. The part file %2 no longer exists")
                          .arg(final, record.TargetPath + ".KVF"));
    // The engine has finished: its own states lead no way back from complete.
    if (TDownloadFile* engine = EngineOf(record))
        engine->FailCompletion();
    record.SetState(dsError);
    if (record.List)
        record.List->SetModified();
}

void FinishMovedFile(TDownloadFileData& record, const QString& final)
{
    const TProgrammOptions& options = OptionsOf(record);
    // A download of chosen ZIP entries becomes an archive of only those entries.
    if (record.Zip)
        record.Zip->FinishFile(record.TargetPath + ".DAT", final);
    // The size is the file's own: the progress figure stops one byte short of a known size.
    record.Size = QFileInfo(final).size();
    // The path changes only after the archive step, which builds the ".DAT" name from the old one.
    // The description file below and the later history entry use the new path.
    record.TargetPath = final;
    record.ZipContentsMode = 0;
    record.QueuePortalReportIfAllowed();
    if (record.stodt == 1)
        record.stodt = 0;
    if (options.UseFileDateTimeFromServer) {
        const QDateTime serverTime = record.GetServerFileTime();
        // Without a readable server date the file keeps the date it has.
        if (serverTime.isValid()) {
            SetFileDateTime(final, serverTime);
            record.AddLogLine(0, lkInfo,
                              QStringLiteral("Set file date from server (%1)").arg(UserDateTime(serverTime)));
        }
    }
    if (!record.IsInternal && options.UseTXTDescriptionFile)
        record.WriteDescriptionFile(false);
}

// Internal downloads and page resources leave early and reach none of the user's notices. For the
// others, `moved` guards the popup, and `showDialog` carries what the earlier steps decided.
void FollowUp(TDownloadFileData& record, bool moved, bool showDialog)
{
    const TProgrammOptions& options = OptionsOf(record);
    ICompletionServices* services = CompletionServices();
    if (record.IsInternal) {
        if (record.Comment != "XML file with last news")
            services->EvaluateUpdateCheck(record);
        else
            services->EvaluateNews(record);
        return;
    }
    if (record.ImgSrcForID > 0) {
        services->RecycleDownload(record.ID);
        return;
    }
    if (options.UseUpdateDescriptIonFile)
        record.UpdateDescriptIon();
    if (options.UseAntivirusCheckingWhenDownload)
        services->RunAntivirusCheck(record.TargetPath);
    record.CloseProgressForm();
    if (options.BaloonTrayDownloadComplete && moved)
        services->ShowCompletionPopup(record);
    if (showDialog && options.ShowDownloadCompleteDialog && !services->IsRunningScheduledStart())
        record.ShowCompleteDialog(record.GetDisplayName(), record.TargetPath, record.Size,
                                  record.GetCurrentURL());
    // This stays the last step: nothing uses the record after it has been handed over for
    // recycling.
    if (options.IAutomaticallyDeleteDownloaded && !InAutoUpdateCategory(record))
        services->RecycleDownload(record.ID);
}

// The finished data was only a page that led to the real address, so it is deleted and the same
// record is queued again. The page's address becomes the referer before SetURL() overwrites it,
// unless a referer was already set.
void CompleteResolvedPage(TDownloadFileData& record)
{
    QFile::remove(record.TargetPath + ".KVF");
    QFile::remove(record.TargetPath + ".KVFr");
    if (record.Referer.isEmpty())
        record.Referer = record.URL;
    record.SetURL(record.Attached().ResolvedURL);
    if (!record.Attached().ResolvedTitle.isEmpty())
        record.SetSaveAs(record.Attached().ResolvedTitle);
    if (record.List)
        record.List->SetModified();
    record.RefreshURL();
    if (record.Engine)
        record.Engine->SetState(dsComplete);
    // Cleared before queueing, otherwise the next Complete() would take this path again instead of
    // storing the file.
    record.Attach().ResolvedURL.clear();
    record.Attach().ResolvedTitle.clear();
    record.Enqueue();
}
} // namespace

int TNoWindowCompletionServices::AskWithDontAsk(const TMessageDialog& message)
{
    // Works on a copy without the check box and its target, so the caller's message and its "don't
    // ask" value stay unchanged.
    TMessageDialog plain = message;
    plain.CheckBoxCaption.clear();
    plain.DontAsk = nullptr;
    return EngineMainWindowServices()->ShowMessageDialog(plain);
}

// Answers the no-window object until a service is registered, so callers need no null check.
ICompletionServices* CompletionServices()
{
    static TNoWindowCompletionServices none;
    ICompletionServices* services = ServiceHost().Completion;
    return services ? services : &none;
}

// Finds the parts by their look, within the first six words, and answers an invalid time when the
// year, month or day cannot be made out. The year is sought in word 3, then 1, then 2, counting
// from 0; a text with the year elsewhere is not read.
QDateTime ParseHTTPFileTime(const QString& text)
{
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 6);
    auto word = [&words](int i) { return i >= 0 && i < words.size() ? words[i].trimmed() : QString(); };
    int year = YearOf(word(3));
    if (year == 0)
        year = YearOf(word(1));
    if (year == 0)
        year = YearOf(word(2));
    int monthAt = -1;
    for (int i = 0; i < words.size() && monthAt < 0; ++i)
        if (word(i).size() == 3 && MonthNumber(word(i)) > 0)
            monthAt = i;
    if (monthAt < 0 || year == 0)
        return {};
    bool ok = false;
    // The day stands before the month or after it: "Sun, 6 Nov" gives 6 from the word in front,
    // while "Nov 6" has none there and takes the next one. If neither is a number, the date check
    // below fails.
    int day = word(monthAt - 1).toInt(&ok);
    if (!ok || day < 1 || day > 31)
        day = word(monthAt + 1).toInt(&ok);
    const auto timeWord =
        std::find_if(words.begin(), words.end(), [](const QString& w) { return w.contains(':'); });
    // A text without a time means midnight, and missing seconds count as 0.
    QTime time(0, 0);
    if (timeWord != words.end()) {
        const QStringList parts = timeWord->split(QLatin1Char(':'));
        time = QTime(parts.value(0).toInt(), parts.value(1).left(2).toInt(), parts.value(2).left(2).toInt());
    }
    const QDate date(year, MonthNumber(word(monthAt)), day);
    if (!date.isValid() || !time.isValid())
        return {};
    // HTTP dates are GMT: the file gets the same moment in local time.
    const bool universal =
        text.contains("GMT", Qt::CaseInsensitive) || text.contains("UTC", Qt::CaseInsensitive);
    // A text that names neither GMT nor UTC is taken as local time already.
    return universal ? QDateTime(date, time, QTimeZone::utc()).toLocalTime() : QDateTime(date, time);
}

QString DescriptIonLine(const QString& fileName, const QString& description, const QString& url)
{
    const QString name = fileName.contains(' ') ? '"' + fileName + '"' : fileName;
    QString text = description;
    // Each file has one line, so line breaks become blanks. The pair goes first, or its "\r" would
    // be left over: "Two", CR LF, "lines" becomes "Two lines".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.isEmpty())
        return name + QStringLiteral(" [") + url + ']';
    return name + ' ' + text + QStringLiteral(" [") + url + ']';
}

// FTP servers send dates in forms of their own, hence the second parser. An invalid result tells
// the caller to leave the file's date alone.
QDateTime TDownloadFileData::GetServerFileTime() const
{
    if (LastModified.isEmpty())
        return {};
    if (Scheme() != "ftp")
        return ParseHTTPFileTime(LastModified);
    return ParseFTPDateText(LastModified);
}

// Runs in a fixed order: resolved page, name, clash, move, history, follow-up. It may return early
// after any question, and once the watch reports the record gone, no member may be used, not even
// to log.
void TDownloadFileData::Complete()
{
    if (!Attached().ResolvedURL.isEmpty()) {
        CompleteResolvedPage(*this);
        return;
    }
    const TProgrammOptions& options = OptionsOf(*this);
    bool showDialog = true;
    if (!IsInternal && ImgSrcForID < 1)
        CompletionServices()->RememberLastCompleted(ID);
    if (!IsInternal)
        EngineMainWindowServices()->QueueSound(1);
    const TDownloadFile* engine = EngineOf(*this);
    // A download whose table was finished when it started never learnt its target from a reply: its data
    // lies in the engine's part file.
    if (TargetPath.isEmpty() && engine)
        TargetPath = engine->PartFilePath().chopped(4);
    // `final` is where the data is to go and TargetPath where the part files lie; the two can
    // differ until the move.
    QString final = RemoveInvalidFileNameChars(GetTargetPath());
    // The reserve copy holds the finished table until the data has its final name (see the move below).
    const QString reserve = engine ? engine->PartFileReservePath() : TargetPath + ".KVFr";
    // The questions below may see this download removed or its list destroyed before they return.
    const TRecordWatch watch(*this);
    final = AskPageExtension(*this, final);
    if (!watch.Get())
        return;
    if (QFile::exists(final) && !IsInternal && ImgSrcForID < 1) {
        // False after a cancel: no completion dialog appears, and the existing file under `final`
        // keeps the move below from running.
        showDialog = ResolveExistingFile(*this, final);
        if (!watch.Get())
            return;
        RefreshRow();
    } else if (QFile::exists(final) && ImgSrcForID > 0) {
        RemoveReplacedFile(*this, final);
    }
    // Downloads in an auto-update category keep their priority; all others fall back to 0.
    if (!InAutoUpdateCategory(*this))
        Priority = 0;
    bool moved = false;
    // The name is still taken after a cancel, or when no part file was there to replace the old
    // file. Then nothing is moved and no history entry is made here.
    if (!QFile::exists(final)) {
        moved = MoveToFinal(*this, final);
        if (moved) {
            // The finished table goes only once the data has its name. Its path was worked out
            // earlier, because FinishMovedFile() changes TargetPath.
            QFile::remove(reserve);
            FinishMovedFile(*this, final);
            // A page fetched as a page resource does not fetch resources of its own.
            if (options.UseGetImgSrcForTextHtmlFiles && ContentType == "text/html" && !IsInternal &&
                ImgSrcForID < 1 && AddPageResources())
                showDialog = false;
            // Adding the page's resources may have removed this record as well.
            if (!watch.Get())
                return;
        } else if (!QFile::exists(final) && !QFile::exists(TargetPath + ".KVF")) {
            FailWithoutData(*this, final);
            return;
        } else {
            // The move failed, but there is still something on disk, so the user is told where the
            // part file lies. History and follow-up still run, with `moved` false.
            showDialog = false;
            EngineMainWindowServices()->ShowMessageDialog(
                {.Kind = mkWarning,
                 .Title = InterfaceTextOrNumber(DownloadMessages, 20111),
                 .Text = FormatMessageText(InterfaceTextOrNumber(DownloadMessages, 20112),
                                           TargetPath + ".KVF", final),
                 .Seconds = 30});
            if (!watch.Get())
                return;
        }
        RecordInHistory(*this, Size);
        if (options.IUseUnreadReadMark && ImgSrcForID < 1) {
            NotRead = true;
            RefreshRow();
        }
    }
    if (List)
        List->SetModified();
    FollowUp(*this, moved, showDialog);
}

// With `updateOnly` just the description in an existing text file is exchanged, and nothing is
// created if there is none. Otherwise the whole file is written from the record.
void TDownloadFileData::WriteDescriptionFile(bool updateOnly)
{
    const QString path = TargetPath + ".txt";
    if (updateOnly) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The leading line break keeps the word inside another line from matching. With "Name: a",
        // CR LF, "Description: old" the match is at 8, and cutting at 9 keeps the first line with
        // its break. Without a match the description is added at the end.
        const int at = text.startsWith("Description:") ? 0 : int(text.indexOf("\nDescription:"));
        if (at >= 0)
            text.truncate(at == 0 ? 0 : at + 1);
        WriteWhole(path, (text + QStringLiteral("Description: ") + Comment).toUtf8());
        return;
    }
    const TProgrammOptions& options = OptionsOf(*this);
    if (options.UseTXTDescriptionFileOnly && Comment.Text().trimmed().isEmpty())
        return;
    // The description must stay last: an update cuts from that line to the end of the file, which
    // also removes every line of a longer comment.
    const QStringList lines = {
        QStringLiteral("Name: ") + GetDisplayName(),
        QStringLiteral("URL: ") + URL,
        QStringLiteral("Size: ") + QString::number(Size),
        QStringLiteral("Create time: ") + UserDateTime(DaysToDateTime(Date)),
        QStringLiteral("Complete time: ") + UserDateTime(QDateTime::currentDateTime()),
        QStringLiteral("Referer: ") + Referer,
        QStringLiteral("Description: ") + Comment,
    };
    if (WriteWhole(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()))
        AddLogLine(0, lkInfo, QStringLiteral("Created description file: ") + path);
}

// Rewrites the directory's descript.ion with one line for this file, replaced in place or added at
// the end. The other lines are kept in their order, and a missing file starts as an empty list.
void TDownloadFileData::UpdateDescriptIon()
{
    const QFileInfo target(GetTargetPath());
    const QString path = target.path() + QStringLiteral("/descript.ion");
    const QString name = target.fileName();
    const bool oem = OptionsOf(*this).UseOEMForDescriptIonFile;
    const QString line = DescriptIonLine(name, Comment, URL);
    QStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        lines = (oem ? ConvertFromOem(bytes) : QString::fromUtf8(bytes)).split(QStringLiteral("\r\n"));
        file.close();
        // The closing line break yields an empty last entry. Left in, it would add a blank line at
        // every update.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    // A name with a blank is written quoted, so its line is found by the quoted form too.
    const QStringList starts = {name + ' ', name + '\t', '"' + name + "\" ", '"' + name + "\"\t"};
    // Only the first matching line is replaced. The blank or tab that ends each form keeps "a.zip"
    // from matching the line of "a.zip2".
    const auto old = std::find_if(lines.begin(), lines.end(), [&starts](const QString& l) {
        return std::any_of(starts.begin(), starts.end(), [&l](const QString& s) { return l.startsWith(s); });
    });
    if (old != lines.end())
        *old = line;
    else
        lines.append(line);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Written in the same encoding as it was read, or the other files' names and texts would be
    // garbled.
    if (WriteWhole(path, oem ? ConvertToOem(text) : text.toUtf8()))
        AddLogLine(0, lkInfo, QStringLiteral("Updated descript.ion file: ") + path);
}

// Event -1 marks the download read in any case. Otherwise the setting decides which event counts:
// 2 when IReadType is set, 1 when it is not or the record has no options.
void TDownloadFileData::MarkRead(int event)
{
    const int readEvent = Options && Options->IReadType ? 2 : 1;
    if (event != -1 && event != readEvent)
        return;
    NotRead = false;
    RefreshRow();
}

void TDownloadFileData::MarkUnread()
{
    // An already unread download needs no redraw of its row.
    if (NotRead)
        return;
    NotRead = true;
    RefreshRow();
}
