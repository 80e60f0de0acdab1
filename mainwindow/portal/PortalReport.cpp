/*
 * Turns queued downloads into form-encoded POSTs to the portal, one a step. Queue keeps the IDs in
 * order; Step takes the first when the sender is idle, finds its record, asks it whether it may be
 * reported and sends the body from PortalReportBody. For a complete MP3 the body also gets tag
 * fields, and audio fields if the tags gave any. The host lists stand beside this path: Step does
 * not consult IsIgnored itself.
 */
#include "mainwindow/portal/PortalReport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/CaughtException.h"
#include "core/URL.h"
#include "engine/archives/MpegAudioInfo.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/actions/Id3Tag.h"
#include "mainwindow/actions/Id3v2Tag.h"
#include "mainwindow/actions/SendHTTPText.h"

namespace {

constexpr int MpegHeadBytes = 10000;

bool LooksLikeWebAddress(const QString& value)
{
    const QString lower = value.toLower();
    return lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("www."));
}

bool Usable(const QString& value)
{
    return !value.isEmpty() && !LooksLikeWebAddress(value);
}

struct TSongFields {
    QString Title, Artist, Album, Year, Genre;
};

// Title and artist first; the other fields follow each only when usable.
QString TagText(const TSongFields& song)
{
    // Title and artist are needed together. The empty result makes PortalTagFields go on to the
    // ID3v1 tag, and Step leave out the audio fields.
    if (!Usable(song.Title) || !Usable(song.Artist))
        return {};
    QString text = "&st=" + PercentEncode(song.Title) + "&sa=" + PercentEncode(song.Artist);
    const std::pair<const char*, const QString*> optional[] = {
        {"&sal=", &song.Album}, {"&sy=", &song.Year}, {"&sg=", &song.Genre}};
    for (const auto& [name, value] : optional)
        if (Usable(*value))
            text += QLatin1String(name) + PercentEncode(*value);
    return text;
}

QString FrameText(Tid3v2tag& tag, const char* id)
{
    QString text;
    // Any other result becomes an empty string, which Usable rejects, so a missing frame needs no
    // handling of its own.
    return tag.GetFrameText(QByteArray(id), text) == Tid3v2tag::TextFound ? text.trimmed() : QString();
}

// Where the audio starts after an ID3v2 tag at the very beginning of the head.
int AudioStart(const QByteArray& head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    // The tag's size is in bytes 6 to 9, seven bits each, highest first. Bytes 0, 0, 2, 1 give 2 *
    // 128 + 1 = 257, and with the 10 header bytes the audio starts at 267.
    int size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (uchar(head[i]) & 0x7F);
    return 10 + size;
}

// A first frame that carries a "Xing" or "VBRI" header marks a variable bit rate ("Info" is the same
// header of a constant one).
bool HasVariableBitRate(const QByteArray& head)
{
    // The search stays within 200 bytes so that the same letters further on in the audio data do
    // not count. A start beyond the head gives an empty frame and the answer false.
    const QByteArray frame = head.mid(AudioStart(head), 200);
    return frame.contains("Xing") || frame.contains("VBRI");
}

} // namespace

TPortalReport::TPortalReport() : HTTP(std::make_unique<TSendHTTPText>()) {}

// The destructor is defined here, where TSendHTTPText is included; the header only declares that
// class, and unique_ptr needs the full type to delete it.
TPortalReport::~TPortalReport() = default;

const QStringList& TPortalReport::FileHostList()
{
    static const QStringList hosts = {"rapidshare.com",  "megaupload.com", "depositfiles.com", "ifolder.ru",
                                      "sendspace.com",   "mediafire.com",  "4shared.com",      "hotfile.com",
                                      "filefactory.com", "letitbit.net",   "uploading.com",    "zshare.net"};
    return hosts;
}

void TPortalReport::LoadUserList(const QString& path)
{
    // The old entries go first, so a file that cannot be opened leaves an empty list, not a stale
    // one.
    UserList.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QRegularExpression("[\r\n]+")))
        if (!line.trimmed().isEmpty())
            UserList << line.trimmed();
}

bool TPortalReport::IsIgnored(const QString& host) const
{
    // This test takes the whole host in any letter case; the one below looks for an entry inside
    // the host, with letter case counting.
    if (FileHostList().contains(host, Qt::CaseInsensitive) || UserList.contains(host, Qt::CaseInsensitive))
        return true;
    // A server name such as "rs1.hotfile.com" is caught by the entry "hotfile.com". Empty entries
    // are skipped because every string contains the empty one, which would ignore all hosts.
    for (const QStringList* list : {&FileHostList(), &UserList})
        for (const QString& entry : *list)
            if (!entry.isEmpty() && host.contains(entry))
                return true;
    return false;
}

void TPortalReport::Queue(int downloadID)
{
    const QString id = QString::number(downloadID);
    if (!Pending.contains(id))
        Pending << id;
}

void TPortalReport::Step(TDownloadFileList* list, const QString& portalHost)
{
    // While the sender is busy the ID stays in the queue for a later step.
    if (!list || Pending.isEmpty() || !HTTP->IsIdle())
        return;
    // The ID leaves the queue before anything can fail, so a deleted, refused or throwing download
    // cannot hold up those behind it.
    const int id = Pending.takeFirst().toInt();
    try {
        TDownloadFileData* record = list->FindByID(id);
        if (!record || !record->CanReportToPortal(false))
            return;
        QString extra;
        if (record->IsMp3() && record->State == dsComplete) {
            extra = PortalTagFields(record->TargetPath);
            if (!extra.isEmpty())
                extra += PortalMpegFields(record->TargetPath);
        } else {
            // This branch also takes an MP3 that is not complete yet.
            record->stodt = 1;
        }
        HTTP->Send("http://" + portalHost + ReportPath, PortalReportBody(*record, extra), {});
        list->SetModified();
    } catch (...) {
        ReportCaughtException(nullptr, "the portal report");
    }
}

QString WithoutLogin(const QString& url)
{
    const int scheme = url.indexOf(QLatin1String("://"));
    const int hostStart = scheme < 0 ? 0 : scheme + 3;
    int hostEnd = url.size();
    for (const QChar end : {QChar('/'), QChar('?'), QChar('#')}) {
        const int at = url.indexOf(end, hostStart);
        if (at >= 0)
            hostEnd = std::min(hostEnd, at);
    }
    const int login = url.lastIndexOf('@', hostEnd - 1);
    return login >= hostStart ? url.left(hostStart) + url.mid(login + 1) : url;
}

QString PortalReportBody(TDownloadFileData& record, const QString& extra)
{
    QString link, fileName;
    // ReportURL goes before the record's own link, and the file name is then its part after the
    // last slash, or all of it when it has none. With neither link, the fields are sent with empty
    // values.
    if (!record.ReportURL.isEmpty()) {
        link = record.ReportURL;
        fileName = link.mid(link.lastIndexOf('/') + 1);
    } else if (record.HasLink()) {
        link = record.Link().URL;
        fileName = record.URLFileName;
    }
    // The extra fields are appended as they are, because their values were encoded when they were
    // built; encoding them again would spoil the "&" and "=" signs.
    return "u=" + PercentEncode(WithoutLogin(link)) + "&s=" + QString::number(record.Size) +
           "&f=" + PercentEncode(fileName) + extra;
}

QString PortalTagFields(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    Tid3v2tag v2;
    // Zero above the low byte of the result counts as a successful read, here and for the ID3v1
    // tag.
    if ((v2.LoadFromFile(path, 0) >> 8) == 0) {
        const QString text = TagText({FrameText(v2, "TIT2"), FrameText(v2, "TPE1"), FrameText(v2, "TALB"),
                                      FrameText(v2, "TYER"), FrameText(v2, "TCON")});
        if (!text.isEmpty())
            return text;
    }
    Tid3tag v1;
    if ((v1.ReadFromFile(path) >> 8) != 0)
        return {};
    // The genre is passed empty for this tag, so "&sg=" is left out.
    return TagText({v1.Title.trimmed(), v1.Artist.trimmed(), v1.Album.trimmed(), v1.Year.trimmed(), {}});
}

QString PortalMpegFields(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(MpegHeadBytes);
    // The full file size goes along because the head may be just a part of the file.
    const TMpegAudioInfo info = AnalyseMpegAudio(head, file.size());
    if (!info.Valid)
        return {};
    QString text = "&sl=" + QString::number(info.Duration);
    if (info.BitRate > 0 && !HasVariableBitRate(head))
        text += "&sb=" + QString::number(info.BitRate);
    return text;
}
