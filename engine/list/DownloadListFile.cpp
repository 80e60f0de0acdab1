#include "engine/list/DownloadListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QtDebug>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/Scrambler.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"
#include "engine/sections/PartFile.h"
#include "platform/FileWriteQueue.h"

namespace {

constexpr QLatin1StringView kIndent("         ");
constexpr QLatin1StringView kEol("\r\n");
constexpr int kMaxStoredState = 10;
constexpr int kMinBackupChars = 40000;

// The list file's bytes, written as UTF-8 while the list is walked: a list of 100 000 downloads is some
// 50 MB, and building it as UTF-16 text first would double both the work and the memory of a save.
// Chars counts the same text in UTF-16 units, the measure the save's size checks have always used.
class TListFileWriter {
public:
    explicit TListFileWriter(qsizetype expected) { Buffer.resize(expected); }
    void Ascii(QLatin1StringView text)
    {
        std::memcpy(Room(text.size()), text.data(), size_t(text.size()));
        Chars += text.size();
    }
    void Text(QStringView text);
    void Number(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Ascii(QLatin1StringView(digits, end - digits));
    }
    QByteArray Take()
    {
        Buffer.truncate(Used);
        return std::move(Buffer);
    }

    qsizetype Chars = 0;

private:
    // Appends go straight into the buffer's room, which grows by doubling.
    char* Room(qsizetype count)
    {
        if (Used + count > Buffer.size())
            Buffer.resize(std::max(Buffer.size() * 2, Used + count));
        char* at = Buffer.data() + Used;
        Used += count;
        return at;
    }

    QByteArray Buffer;
    qsizetype Used = 0;
};

void TListFileWriter::Text(QStringView text)
{
    // Nearly every value is ASCII: copied as it is up to the first other character, from which on Qt
    // encodes the rest.
    char* out = Room(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= 0x80) {
            Used -= text.size() - i;
            const QByteArray rest = text.mid(i).toUtf8();
            std::memcpy(Room(rest.size()), rest.constData(), size_t(rest.size()));
            break;
        }
        out[i] = char(text[i].unicode());
    }
    Chars += text.size();
}

void Open(TListFileWriter& out, const char* tag)
{
    out.Ascii(kIndent);
    out.Ascii(QLatin1StringView("<"));
    out.Ascii(QLatin1StringView(tag));
    out.Ascii(QLatin1StringView(">"));
}

void Close(TListFileWriter& out, const char* tag)
{
    out.Ascii(QLatin1StringView("</"));
    out.Ascii(QLatin1StringView(tag));
    out.Ascii(QLatin1StringView(">"));
    out.Ascii(kEol);
}

void Element(TListFileWriter& out, const char* tag, QStringView value)
{
    Open(out, tag);
    out.Text(value);
    Close(out, tag);
}

void ElementIf(TListFileWriter& out, bool condition, const char* tag, QStringView value)
{
    if (condition)
        Element(out, tag, value);
}

void Number(TListFileWriter& out, const char* tag, qint64 value)
{
    Open(out, tag);
    out.Number(value);
    Close(out, tag);
}

void NumberIf(TListFileWriter& out, bool condition, const char* tag, qint64 value)
{
    if (condition)
        Number(out, tag, value);
}

void TextIf(TListFileWriter& out, const char* tag, const QString& value)
{
    if (!value.isEmpty())
        Element(out, tag, XmlEscape(value));
}

// Folders are stored raw as they always were; only a folder whose text would end the element or read
// back as an entity is escaped, so that no text can inject elements into the file.
QString SaveDirValue(const QString& saveDir)
{
    static const QStringView entities[] = {u"&quot;", u"&amp;", u"&lt;", u"&gt;", u"&apos;"};
    const QStringView folder(saveDir);
    bool needsEscape = folder.contains(u'<') || folder.contains(u'>');
    // Every entity starts with "&": only the places of one are looked at.
    for (qsizetype at = folder.indexOf(u'&'); at >= 0 && !needsEscape; at = folder.indexOf(u'&', at + 1))
        for (const QStringView entity : entities)
            needsEscape = needsEscape || folder.mid(at).startsWith(entity);
    return needsEscape ? XmlEscape(saveDir) : saveDir;
}

// Values a server handed over are stored without markup or control characters.
QString ServerValue(const QString& value)
{
    return StripServerText(value);
}

TDownloadState StoredState(const TDownloadFileData& record)
{
    if (!record.PendingFileName.isEmpty())
        return dsComplete;
    if (record.SizeProbe.Probe && record.State == dsDownloading)
        return record.SizeProbe.ReportedState;
    // Until completion has moved it the data lies in the part file: a process that ends before then
    // resumes the download from its finished table instead of listing it complete without its file.
    if (record.State == dsComplete && record.Engine && record.Engine->IsCompletionPending())
        return dsDownloading;
    return record.State;
}

void AppendFields(const TDownloadFileData& r, TListFileWriter& out)
{
    Number(out, "ID", r.ID);
    Element(out, "URL", XmlEscape(r.Attached().PendingURL.isEmpty() ? r.URL : r.Attached().PendingURL));
    Element(out, "FileName", XmlEscape(r.PendingFileName.isEmpty() ? r.TargetPath : r.PendingFileName));
    Number(out, "State", int(StoredState(r)));
    TextIf(out, "Comment", r.Comment);
    Number(out, "Size", r.Size);
    Element(out, "SaveDir", SaveDirValue(r.SaveDir));
    NumberIf(out, r.DownloadedSize > 0, "DownloadedSize", r.DownloadedSize);
    TextIf(out, "Referer", r.Referer);
    ElementIf(out, !r.LastModified.isEmpty(), "LastModified", ServerValue(r.LastModified));
    TextIf(out, "SaveAs", r.SaveAs);
    NumberIf(out, r.UseLogin > 0, "UseLogin", r.UseLogin);
    ElementIf(out, !r.User.isEmpty(), "User", ScramblePassword(r.User, DownloadUserSeed));
    ElementIf(out, !r.Password.isEmpty(), "Password", ScramblePassword(r.Password, DownloadPasswordSeed));
    NumberIf(out, r.UseProxy > 0, "UseProxy", r.UseProxy);
    NumberIf(out, r.MaxSections > 0, "MaxSections", r.MaxSections);
    NumberIf(out, r.ResumeMode != 0, "ResumeMode", r.ResumeMode);
    NumberIf(out, r.Sheduled != 0, "Sheduled", r.Sheduled);
    NumberIf(out, r.Priority != 0, "Priority", r.Priority);
    ElementIf(out, r.Date > 0, "Date", FormatListDate(r.Date));
    NumberIf(out, r.DownloadTime > 0, "DownloadTime", r.DownloadTime);
    NumberIf(out, r.NodeID > 1, "NodeID", r.NodeID);
    ElementIf(out, !r.ContentType.isEmpty(), "ContentType", ServerValue(r.ContentType));
    TextIf(out, "CertificatFileName", r.CertificatFileName);
    TextIf(out, "PrivateKeyFileName", r.PrivateKeyFileName);
    TextIf(out, "ExtraCookies", r.ExtraCookies);
    NumberIf(out, r.LastCheckOnUpdateDate > 0, "LastCheckOnUpdateDate", r.LastCheckOnUpdateDate);
    ElementIf(out, r.NotRead, "NotRead", u"1");
    TextIf(out, "PostData", r.PostData);
    NumberIf(out, r.ImgSrcForID > 0, "ImgSrcForID", r.ImgSrcForID);
    NumberIf(out, r.ProxyID > 0 || r.ProxyID == -1, "ProxyID", r.ProxyID);
    NumberIf(out, r.FTPSSLType != 1, "FTPSSLType", r.FTPSSLType);
    NumberIf(out, r.ZipOffsetCD > 0, "ZIPoffsetCD", r.ZipOffsetCD);
    if (r.Mirrors && r.Mirrors->Count() > 0)
        Element(out, "Mirrors", XmlEscape(r.Mirrors->GetText()));
    ElementIf(out, r.AllFromFolder, "AllFromFolder", u"1");
    NumberIf(out, r.stodt > 0, "stodt", r.stodt);
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The list holds logins, cookies and post data: owner-only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

qint64 ToInt64(QStringView text, qint64 fallback)
{
    if (text.isEmpty())
        return fallback;
    // The numbers the list writes, up to 18 digits, are read here; anything else as Qt reads it.
    const bool negative = text.front() == u'-';
    if (text.size() - negative <= 18 && text.size() > negative) {
        qint64 value = 0;
        qsizetype i = negative;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return negative ? -value : value;
    }
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

int ToInt(QStringView text, int fallback)
{
    return int(ToInt64(text, fallback));
}

QString Unescaped(const TXmlTagIndex& block, QStringView tag)
{
    return XmlUnescape(block.Value(tag));
}

void ReadLogins(TDownloadFileData& r, const TXmlTagIndex& block, bool legacy)
{
    const QString user = block.Value(u"User");
    const QString password = block.Value(u"Password");
    if (legacy) {
        r.User = UnscrambleLegacyPassword(user);
        r.Password = UnscrambleLegacyPassword(password);
        return;
    }
    r.User = UnscramblePassword(user, DownloadUserSeed);
    r.Password = UnscramblePassword(password, DownloadPasswordSeed);
    if (r.User.size() > 128) {
        r.User.clear();
        r.Password.clear();
    }
}

// Texts that many records of a list repeat (their folder, referring page, type, certificate files, the
// description a batch of links came with) are held once while a list loads: a list of 100 000 downloads
// into a few folders would otherwise keep 100 000 copies of each folder's name.
class TSharedTexts {
public:
    TSharedTexts() : Outer(Current) { Current = this; }
    ~TSharedTexts() { Current = Outer; }
    TSharedTexts(const TSharedTexts&) = delete;
    TSharedTexts& operator=(const TSharedTexts&) = delete;

    static QString Shared(const QString& text)
    {
        if (text.isEmpty() || !Current)
            return text;
        auto known = Current->Texts.constFind(text);
        if (known == Current->Texts.constEnd())
            known = Current->Texts.insert(text);
        return *known;
    }

private:
    static inline TSharedTexts* Current = nullptr;
    TSharedTexts* Outer;
    QSet<QString> Texts;
};

void ReadPaths(TDownloadFileData& r, const TXmlTagIndex& block)
{
    r.TargetPath = Unescaped(block, u"FileName");
    RebasePortablePath(r.TargetPath);
    if (!r.TargetPath.isEmpty())
        r.ServerFileName = r.TargetPath.mid(r.TargetPath.lastIndexOf(QLatin1Char('/')) + 1);
    r.SaveDir = Unescaped(block, u"SaveDir");
    RebasePortablePath(r.SaveDir);
    r.SaveDir = TSharedTexts::Shared(r.SaveDir);
    r.SaveAs = Unescaped(block, u"SaveAs");
    r.Referer = TSharedTexts::Shared(Unescaped(block, u"Referer"));
    r.CertificatFileName = TSharedTexts::Shared(Unescaped(block, u"CertificatFileName"));
    r.PrivateKeyFileName = TSharedTexts::Shared(Unescaped(block, u"PrivateKeyFileName"));
}

void ReadStateAndSizes(TDownloadFileData& r, const TXmlTagIndex& block)
{
    // The file holds the state's number; a stop under way was not finished when it was written.
    const int stored = ToInt(block.View(u"State"), 0);
    TDownloadState state = stored < 0 || stored > int(dsWaiting) ? dsPaused : TDownloadState(stored);
    if (state == dsPausing)
        state = dsPaused;
    if (state == dsErroring)
        state = dsError;
    r.State = state;
    r.Size = ToInt64(block.View(u"Size"), 0);
    r.DownloadedSize = ToInt64(block.View(u"DownloadedSize"), 0);
    if (r.State == dsComplete && r.DownloadedSize == 0)
        r.DownloadedSize = r.Size;
}

void ReadNumbers(TDownloadFileData& r, const TXmlTagIndex& block)
{
    r.UseLogin = ToInt(block.View(u"UseLogin"), 0);
    r.UseProxy = ToInt(block.View(u"UseProxy"), 0);
    r.MaxSections = ToInt(block.View(u"MaxSections"), 0);
    r.ResumeMode = quint8(ToInt(block.View(u"ResumeMode"), 0));
    r.Sheduled = r.State == dsComplete ? 0 : quint8(ToInt(block.View(u"Sheduled"), 0));
    r.Priority = quint8(ToInt(block.View(u"Priority"), 0));
    r.Date = ParseListDate(block.View(u"Date"));
    r.DownloadTime = ToInt(block.View(u"DownloadTime"), 0);
    r.NodeID = ToInt(block.View(u"NodeID"), 1);
    r.LastCheckOnUpdateDate = ToInt(block.View(u"LastCheckOnUpdateDate"), 0);
    r.ImgSrcForID = -1;
    if (block.HasOpenTag(u"ImgSrcForID")) {
        r.ImgSrcForID = ToInt(block.View(u"ImgSrcForID"), -1);
        if (r.State == dsComplete)
            r.NodeID = kRecycleBinNodeID;
    }
    r.ProxyID = ToInt(block.View(u"ProxyID"), 0);
    r.FTPSSLType = quint8(ToInt(block.View(u"FTPSSLType"), 1));
    r.ZipOffsetCD = ToInt64(block.View(u"ZIPoffsetCD"), 0);
    r.AllFromFolder = ToInt(block.View(u"AllFromFolder"), 0) != 0;
    r.stodt = ToInt(block.View(u"stodt"), 0);
}

// The backup is offered when the list file is suspiciously small next to it, or the last run crashed.
bool ShouldOfferBackup(const QString& listFile, const QString& backupFile, TProgrammOptions* options)
{
    if (backupFile.isEmpty() || !QFile::exists(backupFile))
        return false;
    const qint64 backupSize = QFileInfo(backupFile).size();
    if (QFileInfo(listFile).size() >= 400)
        return false;
    const bool autoDelete = options && options->IAutomaticallyDeleteDownloaded;
    const bool hadError =
        options && options->Registry && !options->Registry->ReadSetting("HadError").isEmpty();
    return (backupSize > 10000 && !autoDelete) || (hadError && backupSize > 1500);
}

QString ChooseFileToRead(const QString& path, const QString& backupFile, TProgrammOptions* options)
{
    if (!ShouldOfferBackup(path, backupFile, options))
        return path;
    const int answer = EngineMainWindowServices()->ShowMessageDialog({.Kind = mkError,
                                                                      .Title = InterfaceText(3, 13052),
                                                                      .Text = InterfaceText(4, 14088),
                                                                      .Seconds = 60,
                                                                      .Buttons = "YES NO",
                                                                      .DefaultButton = "YES"});
    if (answer == 6)
        return backupFile;
    QFile::remove(backupFile);
    return path;
}

int ReadNextID(QByteArrayView text)
{
    const QByteArrayView marker = "NextID=\"";
    const qsizetype start = text.indexOf(marker);
    const qsizetype end = start >= 0 ? text.indexOf("\">", start) : -1;
    const qsizetype from = start + marker.size();
    if (end < from)
        return 1;
    bool ok = false;
    const int number = QString::fromUtf8(text.sliced(from, end - from)).trimmed().toInt(&ok);
    return ok ? number : 1;
}

bool IsLegacyVersion(QStringView rootTag)
{
    return rootTag.contains(u"Version=\"3\"") || rootTag.contains(u"Version=\"2\"");
}

// The blocks of one tag in a UTF-8 text, in order, each made a text of its own: a list of 100 000
// downloads is never held as a whole in UTF-16 (twice its bytes) while its records are made. The tags are
// ASCII, which no byte of a longer UTF-8 sequence can be, so each block reads as it would within the whole.
class TBlockReader {
public:
    TBlockReader(QByteArrayView text, const QByteArray& tag)
        : Text(text), OpenTag('<' + tag + '>'), CloseTag("</" + tag + '>')
    {
    }
    // The inner text of the next "<tag>...</tag>"; false when none follows.
    bool Next(QString& block)
    {
        const qsizetype start = Text.indexOf(OpenTag, Offset);
        if (start < 0)
            return false;
        const qsizetype inner = start + OpenTag.size();
        const qsizetype close = Text.indexOf(CloseTag, inner);
        if (close < 0)
            return false;
        block = QString::fromUtf8(Text.sliced(inner, close - inner));
        Offset = close + CloseTag.size();
        return true;
    }

private:
    QByteArrayView Text;
    const QByteArray OpenTag;
    const QByteArray CloseTag;
    qsizetype Offset = 0;
};

} // namespace

// Day counts are wall-clock values without a time zone, so the dates are formatted and read by plain
// arithmetic (going through local time would consult the zone database for every record).
QString FormatListDate(double days)
{
    const qint64 msecs = qRound64(days * 86400000.0);
    const qint64 day = msecs >= 0 ? msecs / 86400000 : (msecs - 86399999) / 86400000;
    const int msOfDay = int(msecs - day * 86400000);
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const int seconds = msOfDay / 1000;
    if (date.year() < 0 || date.year() > 9999) {
        QString text = QString::asprintf("%02d/%02d/%04d", date.month(), date.day(), date.year());
        if (seconds != 0)
            text += QString::asprintf(" %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return text;
    }
    // Written digit by digit: a long list formats one date per record.
    QChar text[19];
    auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = QLatin1Char(char('0' + value % 10));
    };
    put(0, date.month(), 2);
    text[2] = QLatin1Char('/');
    put(3, date.day(), 2);
    text[5] = QLatin1Char('/');
    put(6, date.year(), 4);
    if (seconds == 0)
        return QString(text, 10);
    text[10] = QLatin1Char(' ');
    put(11, seconds / 3600, 2);
    text[13] = QLatin1Char(':');
    put(14, seconds / 60 % 60, 2);
    text[16] = QLatin1Char(':');
    put(17, seconds % 60, 2);
    return QString(text, 19);
}

namespace {

// The digits of text[from, from + count), -1 when one is not a digit.
int Digits(QStringView text, qsizetype from, int count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!text[i].isDigit())
            return -1;
        value = value * 10 + text[i].digitValue();
    }
    return value;
}

// The form the list is written in, "MM/dd/yyyy" or "MM/dd/yyyy HH:mm:ss", read without the general date
// parser; false for any other text.
bool ParseWrittenListDate(QStringView text, double& days)
{
    if (text.size() != 10 && text.size() != 19)
        return false;
    if (text[2] != QLatin1Char('/') || text[5] != QLatin1Char('/'))
        return false;
    const QDate date(Digits(text, 6, 4), Digits(text, 0, 2), Digits(text, 3, 2));
    if (!date.isValid())
        return false;
    int seconds = 0;
    if (text.size() == 19) {
        if (text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
            return false;
        const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
        if (!time.isValid())
            return false;
        seconds = time.msecsSinceStartOfDay() / 1000;
    }
    days = double(QDate(1899, 12, 30).daysTo(date)) + seconds * 1000 / 86400000.0;
    return true;
}

} // namespace

double ParseListDate(QStringView text)
{
    double days = 0;
    if (ParseWrittenListDate(text, days))
        return days;
    const QString trimmed = text.trimmed().toString();
    const QDate date = QDate::fromString(trimmed.left(10), "MM/dd/yyyy");
    if (!date.isValid())
        return 0;
    QTime time(0, 0);
    if (trimmed.size() > 10) {
        time = QTime::fromString(trimmed.mid(10).trimmed(), "HH:mm:ss");
        if (!time.isValid())
            return 0;
    }
    return double(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

QString ListFilePath(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    // A bare name such as the list's initial "default.xml" lives in the data folder's "lists/"; a relative
    // path is taken from the data folder. Never from the current folder, which is wherever the program
    // happened to be started.
    const QString folder = MainWindowServices()->DataFolder();
    return name.contains('/') ? folder + name : folder + "lists/" + name;
}

QString BackupNameFor(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().isEmpty())
        return path + ".~ml";
    return path.left(path.size() - info.suffix().size() - 1) + ".~ml";
}

namespace {

bool AppendDownloadFileBlock(const TDownloadFileData& record, TListFileWriter& out)
{
    if (record.ID < 0 || record.URL.isEmpty() || int(record.State) > kMaxStoredState)
        return false;
    out.Ascii(QLatin1StringView(" <DownloadFile>"));
    out.Ascii(kEol);
    AppendFields(record, out);
    out.Ascii(QLatin1StringView(" </DownloadFile>"));
    out.Ascii(kEol);
    return true;
}

TListFileWriter WriteDownloadList(TDownloadFileList& list, QStringList* skipped)
{
    TListFileWriter out(qsizetype(list.Count()) * 400 + 200);
    out.Ascii(QLatin1StringView("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    out.Ascii(kEol);
    out.Ascii(QLatin1StringView("<DownloadList  Version=\"5\""));
    out.Ascii(kEol);
    out.Ascii(QLatin1StringView("   NextID=\""));
    out.Number(list.NextID);
    out.Ascii(QLatin1StringView("\">"));
    out.Ascii(kEol);
    for (int index = 0; index < list.Count(); ++index) {
        TDownloadFileData* record = list.At(index);
        if (!record)
            continue;
        record->ListPosition = index;
        // A record that cannot be written is left out; it never stops the others from being saved.
        if (!AppendDownloadFileBlock(*record, out)) {
            if (skipped)
                skipped->append(QString::number(record->ID));
            continue;
        }
        if (record->Sheduled)
            list.HasScheduled = true;
    }
    out.Ascii(QLatin1StringView("</DownloadList>"));
    out.Ascii(kEol);
    return out;
}

} // namespace

QString BuildDownloadListText(TDownloadFileList& list, QStringList* skipped)
{
    return QString::fromUtf8(WriteDownloadList(list, skipped).Take());
}

bool ReadDownloadFileBlock(TDownloadFileData& r, const QString& block, bool legacyLogins)
{
    const TXmlTagIndex tags(block);
    bool ok = false;
    r.ID = tags.View(u"ID").trimmed().toInt(&ok);
    if (!ok || r.ID < 0)
        return false;
    ReadPaths(r, tags);
    ReadStateAndSizes(r, tags);
    r.Comment = TSharedTexts::Shared(Unescaped(tags, u"Comment"));
    r.LastModified = tags.Value(u"LastModified");
    ReadNumbers(r, tags);
    ReadLogins(r, tags, legacyLogins);
    r.SetURL(Unescaped(tags, u"URL"));
    // The file's name is most often the link's own.
    if (r.ServerFileName == r.URLFileName)
        r.ServerFileName = r.URLFileName;
    r.ContentType = TSharedTexts::Shared(tags.Value(u"ContentType"));
    r.NotRead = !tags.View(u"NotRead").isEmpty();
    r.ExtraCookies = Unescaped(tags, u"ExtraCookies");
    r.PostData = Unescaped(tags, u"PostData");
    const QString mirrors = Unescaped(tags, u"Mirrors");
    if (!mirrors.isEmpty()) {
        r.Mirrors = std::make_unique<TMirrors>();
        r.Mirrors->SetText(mirrors, false);
    }
    r.SetNode(r.NodeID);
    return true;
}

// ---- the list's file operations ----

bool TDownloadFileList::SetFileName(const QString& path)
{
    FileName = ListFilePath(path);
    BackupFileName = BackupNameFor(FileName);
    EngineMainWindowServices()->ResetSpeedFigures();
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    const TProcessFileLock::TResult lock = ListLock.TryLock(FileName);
    Refused = lock == TProcessFileLock::Held;
    if (Refused) {
        qWarning("%s", qPrintable(ListInUseText()));
        return false;
    }
    if (lock == TProcessFileLock::Failed)
        qWarning("The download list %s cannot be locked for this process", qPrintable(FileName));
    Load(FileName);
    return true;
}

QString TDownloadFileList::ListInUseText() const
{
    const qint64 holder = TProcessFileLock::HolderProcessID(FileName);
    return QStringLiteral("The download list %1 is in use by another running copy of the program%2")
        .arg(QDir::toNativeSeparators(FileName),
             holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString());
}

void TDownloadFileList::SetModified()
{
    Modified = true;
    if (BatchDepth > 0) {
        BatchModified = true;
        return;
    }
    EngineMainWindowServices()->SetTotalSpeedFigure(GetTotalSpeed());
}

void TDownloadFileList::SaveIfModified()
{
    if (!Modified)
        return;
    QString target;
    QByteArray bytes;
    bool answer = true;
    if (!PrepareSave({}, target, bytes, answer)) {
        Modified = Modified && !answer;
        return;
    }
    Modified = false;
    // The write and its sync wait for the disk, for seconds while other programs fill it: they run off the
    // event loop, and a failed write leaves the list modified for the next tick.
    FileWriteQueue().Run([target, bytes] { return WriteWhole(target, bytes); }, SaveContext.get(),
                         [this, target](bool written) {
                             if (!FinishSave(target, written))
                                 Modified = true;
                         });
}

bool TDownloadFileList::Save(const QString& name)
{
    QString target;
    QByteArray bytes;
    bool answer = true;
    if (!PrepareSave(name, target, bytes, answer))
        return answer;
    // A save still queued by the timer must not land after this one.
    FileWriteQueue().WaitForIdle();
    // Part-file flushes and other whole-file writes of the event loop take turns with the list file.
    const QMutexLocker lock(GlobalFileLock());
    return FinishSave(target, WriteWhole(target, bytes));
}

bool TDownloadFileList::PrepareSave(const QString& name, QString& target, QByteArray& bytes, bool& answer)
{
    answer = true;
    if (SaveBusy)
        return false;
    // The list file belongs to the process that holds it.
    answer = !Refused;
    if (Refused)
        return false;
    if (!name.isEmpty() && name != "reserve") {
        FileName = ListFilePath(name);
        BackupFileName = BackupNameFor(FileName);
    }
    FileName = ListFilePath(FileName);
    if (BackupFileName.isEmpty())
        BackupFileName = BackupNameFor(FileName);
    target = name == "reserve" ? BackupFileName : FileName;
    QStringList skipped;
    TListFileWriter text = WriteDownloadList(*this, &skipped);
    for (const QString& id : skipped)
        qWarning("Download %s cannot be written to the list file and was left out", qPrintable(id));
    const QString folder = QFileInfo(target).absolutePath();
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        storage.bytesAvailable() < 10 * qint64(text.Chars)) {
        SaveBusy = true;
        EngineMainWindowServices()->ShowMessageDialog(
            {.Kind = mkWarning,
             .Title = InterfaceText(7, 20012),
             .Text = FormatMessageText(InterfaceText(7, 20015), target),
             .Seconds = 30});
        SaveBusy = false;
        // Nothing was written: the list stays modified and the next tick tries again.
        answer = false;
        return false;
    }
    if (target == BackupFileName && text.Chars < kMinBackupChars)
        return false;
    bytes = text.Take();
    return true;
}

bool TDownloadFileList::FinishSave(const QString& target, bool written)
{
    if (!written) {
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        return false;
    }
    EngineMainWindowServices()->SetTotalSpeedFigure(GetTotalSpeed());
    return true;
}

void TDownloadFileList::Load(const QString& path)
{
    HasScheduled = false;
    for (auto& record : Items)
        record.reset();
    Items.clear();
    ActiveItems.clear();
    InvalidateCounters();
    LastFoundIndex = -1;
    NextID = 1;
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    if (QFile::exists(path)) {
        QString readPath = path;
        try {
            readPath = ChooseFileToRead(path, BackupFileName, Options);
        } catch (...) {
            ReportCaughtException(nullptr, "choosing the list file to read");
        }
        const QByteArray text = ReadWholeFile(readPath);
        const int read = LoadText(text);
        if (!text.contains("<DownloadList"))
            KeepDamagedFileAside(readPath, QStringLiteral("it holds no download list"));
        else if (read == 0 && text.contains("<DownloadFile>"))
            KeepDamagedFileAside(readPath, QStringLiteral("none of its downloads can be read"));
        else if (!text.contains("</DownloadList>"))
            KeepDamagedFileAside(readPath, QStringLiteral("it is cut off"));
    }
    // The clash index is built with the list, so that no target check pays for the whole list.
    SyncTargetIndex(nullptr);
    if (Options && Options->ISortByDateWhenAppStart)
        mainWindow->SortListViewByDateAdded();
    else
        mainWindow->FillDownloadListView();
    if (Count() > 0)
        mainWindow->SelectDownloadListItem(At(Options && Options->IAddItemToBegin ? 0 : Count() - 1)->ID);
    if (!mainWindow->IsStartingUp())
        StartNext(true);
}

QByteArray TDownloadFileList::ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A list file that cannot be read as a whole is copied aside before the next save replaces it, so that
// nothing of it is lost; the user is told where the copy lies.
void TDownloadFileList::KeepDamagedFileAside(const QString& path, const QString& reason)
{
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz");
    const bool kept = QFile::copy(path, aside);
    const QString text =
        kept ? QStringLiteral("The download list %1 is damaged (%2). It was kept as %3; the downloads that "
                              "could be read were loaded.")
                   .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(aside))
             : QStringLiteral("The download list %1 is damaged (%2) and could not be kept aside.")
                   .arg(QDir::toNativeSeparators(path), reason);
    qWarning("%s", qPrintable(text));
    // A notice that waits for nobody: the list is still being loaded.
    EngineMainWindowServices()->ShowTrayBalloon(InterfaceText(3, 13052), text, 2, 30);
}

int TDownloadFileList::LoadText(const QByteArray& fileText)
{
    const QByteArrayView root = "<DownloadList";
    const qsizetype rootStart = fileText.indexOf(root);
    if (rootStart < 0)
        return 0;
    const qsizetype bodyStart = rootStart + root.size();
    qsizetype bodyEnd = fileText.indexOf("</DownloadList>", bodyStart);
    if (bodyEnd < 0)
        bodyEnd = fileText.size();
    const QByteArrayView body = QByteArrayView(fileText).sliced(bodyStart, bodyEnd - bodyStart);
    const qsizetype rootEnd = body.indexOf('>');
    const bool legacy = IsLegacyVersion(QString::fromUtf8(rootEnd < 0 ? body : body.first(rootEnd)));
    NextID = ReadNextID(body);
    int highestID = 0;
    QStringList binnedTargets;
    TBlockReader reader(body, "DownloadFile");
    QString block;
    int read = 0;
    const TSharedTexts shared;
    while (reader.Next(block)) {
        auto record = std::make_unique<TDownloadFileData>(Count(), TLogCallback(), false, Options, this);
        try {
            if (!ReadDownloadFileBlock(*record, block, legacy))
                continue;
        } catch (...) {
            ReportCaughtException(nullptr, "reading a download of the list file");
            continue;
        }
        ++read;
        highestID = std::max(highestID, record->ID);
        if (record->NodeID == kRecycleBinNodeID) {
            if (!record->TargetPath.isEmpty())
                binnedTargets.append(record->TargetPath);
            continue;
        }
        if (record->Sheduled)
            HasScheduled = true;
        Items.push_back(std::move(record));
    }
    // IDs stay unique even when the NextID attribute was damaged or lagged behind.
    NextID = std::max(NextID, highestID + 1);
    DropRecycledPartFiles(binnedTargets);
    return read;
}

// Deletes the part files of recycle-bin downloads dropped at load, except where a kept download still
// works on the same target.
void TDownloadFileList::DropRecycledPartFiles(const QStringList& targets)
{
    if (targets.isEmpty())
        return;
    QSet<QString> liveTargets;
    for (const auto& record : Items) {
        if (record && !record->TargetPath.isEmpty())
            liveTargets.insert(record->TargetPath.toLower());
    }
    for (const QString& target : targets) {
        if (liveTargets.contains(target.toLower()))
            continue;
        QFile::remove(target + ".KVF");
        QFile::remove(target + ".KVFr");
    }
}
