#include "engine/pages/TubeFunctions.h"

#include "core/CyrillicCodePages.h"
#include "core/ExtFunc.h"
#include "core/URL.h"
#include "core/XMLFunc.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// The page as searched, its address in both cases and the wanted quality.
struct TPage {
    const QString& Text;
    QString URL;
    QString LowerURL;
    int Quality = 0;
};

struct TResult {
    QString Media;
    QString Title;
    QString Mirrors;
};

using TRowResolver = void (*)(const TPage& page, TResult& result);

struct TServiceRow {
    std::vector<QString> Fragments;
    TRowResolver Resolve;
};

// Hosts the rules build addresses on. The services whose hosts are not known by name here answer to
// reserved example names of ours, so their rules run on any page given under such a host.
const QString YouTubeHost = QStringLiteral("www.youtube.com");
const QString PlayerServiceHost = QStringLiteral("player.uaportal.example");
const QString AdultVideoHost = QStringLiteral("videos.adultvideo.example");
const QString SecondVKServerFragment = QStringLiteral("vkvideo.");
const QString BigmirTitleSuffix = QStringLiteral(" - Bigmir");
const std::array<QString, 5> VKResolutions = {"240", "360", "480", "720", "1080"};
constexpr int MaxMetalinkURLs = 50;
constexpr int MaxMirrors = 20;

// The text after the first `key` up to the first `end` after it, trimmed; empty when either is missing.
QString ValueAfter(const QString& text, const QString& key, const QString& end, qsizetype from = 0)
{
    const qsizetype at = text.indexOf(key, from);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype stop = text.indexOf(end, start);
    return stop < 0 ? QString() : text.mid(start, stop - start).trimmed();
}

// The text from the first `start` up to the next `end` (included when asked), or to the end of the text;
// empty when `start` is missing.
QString Segment(const QString& text, const QString& start, const QString& end, bool withEnd = false)
{
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype stop = text.indexOf(end, at + start.size());
    return stop < 0 ? text.mid(at) : text.mid(at, stop - at + (withEnd ? end.size() : 0));
}

QString Between(const QString& text, const QString& open, const QString& close)
{
    return ValueAfter(text, open, close);
}

// Page bytes (one character each) as text: UTF-8 where they are, else the Cyrillic code page of the
// service pages, or KOI8-R when the page says so.
QString PageBytesToText(const QString& latin1, bool koi8r = false)
{
    QByteArray bytes = latin1.toLatin1();
    if (koi8r)
        bytes = ConvertCyrillicText(bytes, CyrillicConversionNumber(cpKoi8r, cpWin1251));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!koi8r && !utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
}

// A title from the page made a plain file name: ".flv" added, decoded, entities optionally replaced.
QString FinishTitle(const QString& raw, bool entities = false, bool koi8r = false)
{
    if (raw.isEmpty())
        return {};
    QString title = PageBytesToText(raw + QStringLiteral(".flv"), koi8r);
    if (entities)
        title = DecodeHtmlEntities(title);
    return CleanFileName(title);
}

QString TitleTag(const QString& text)
{
    return Between(text, QStringLiteral("<title>"), QStringLiteral("</title>"));
}

void ResolveYouTube(const TPage& page, TResult& result)
{
    const QString line = Segment(page.Text, QStringLiteral("swfHTML"), QStringLiteral("\r"));
    const QString t = ValueAfter(line, QStringLiteral("&t="), QStringLiteral("&"));
    const QString id = ValueAfter(line, QStringLiteral("&video_id="), QStringLiteral("&"));
    if (t.isEmpty() || id.isEmpty())
        return;
    static const char* const Formats[] = {"&fmt=37", "&fmt=22", "&fmt=18", ""};
    const char* format = page.Quality >= 1 && page.Quality <= 3 ? Formats[page.Quality] : Formats[0];
    result.Media = "http://" + YouTubeHost + "/get_video?asv=&" + PercentDecode("video_id=" + id) + '&' +
                   PercentDecode("t=" + t) + QLatin1String(format);
    const QString meta = Segment(page.Text, QStringLiteral("<meta name=\"title\""), QStringLiteral("\r"));
    result.Title = FinishTitle(ValueAfter(meta, QStringLiteral("content=\""), QStringLiteral("\"")), true);
}

void ResolveRuTube(const TPage& page, TResult& result)
{
    const QString call = Segment(page.Text, QStringLiteral("playMovie("), QStringLiteral("\r"));
    QString file = ValueAfter(call, QStringLiteral("file="), QStringLiteral("&"));
    if (file.startsWith('\''))
        file.remove(0, 1);
    if (file.endsWith('\''))
        file.chop(1);
    const TURL media(PercentDecode(file));
    if (!media.Valid)
        return;
    result.Media = media.URL;
    const QString name = media.FileName.left(media.FileName.indexOf('.'));
    const QString line = Segment(page.Text, name + QStringLiteral("-1.jpg"), QStringLiteral("\r"));
    const bool koi8r = page.Text.contains(QStringLiteral("charset=koi8r"));
    result.Title =
        FinishTitle(ValueAfter(line, QStringLiteral("alt=\""), QStringLiteral("\"")), false, koi8r);
}

void ResolveMailVideo(const TPage& page, TResult& result)
{
    if (!page.LowerURL.endsWith(QStringLiteral(".html")) && !page.LowerURL.contains(QStringLiteral(".html?")))
        return;
    const QString fileName = TURL(page.URL).FileName;
    const qsizetype html = fileName.indexOf(QStringLiteral(".html"), 0, Qt::CaseInsensitive);
    const QString name = html < 0 ? fileName : QString(fileName).remove(html, 5);
    const qsizetype at = page.LowerURL.lastIndexOf(fileName.toLower());
    if (name.isEmpty() || at < 0 || !page.Text.contains("p-" + name + ".jpg"))
        return;
    result.Media = page.LowerURL.left(at) + "v-" + name + ".flv";
}

void ResolveGoogleVideo(const TPage& page, TResult& result)
{
    result.Media = PercentDecode(ValueAfter(page.Text, QStringLiteral("videoUrl="), QStringLiteral("&")));
    if (!result.Media.isEmpty())
        result.Title = FinishTitle(TitleTag(page.Text));
}

void ResolveRamblerVision(const TPage& page, TResult& result)
{
    qsizetype player = page.Text.indexOf(QStringLiteral("rvideoplayer.swf"));
    if (player < 0)
        player = page.Text.indexOf(QStringLiteral("rvideoplayer_main_16x9.swf"));
    if (player < 0)
        return;
    const QString id = ValueAfter(page.Text, QStringLiteral("\"id\":\""), QStringLiteral("\""), player);
    if (id.isEmpty())
        return;
    const QString last = id.mid(id.lastIndexOf('/') + 1);
    result.Media =
        "http://" + TURL(page.URL).Host + "/public/" + PercentDecode(id) + '/' + last + "-flash.flv";
    const QString title = Between(page.Text, "<a href=\"/users/" + id + "/\">", QStringLiteral("</a>"));
    result.Title = FinishTitle(title);
}

void ResolveCorbinaTV(const TPage& page, TResult& result)
{
    const qsizetype at = page.URL.indexOf(QStringLiteral("link="));
    if (at < 0)
        return;
    const qsizetype amp = page.URL.indexOf('&', at + 5);
    result.Media = page.URL.mid(at + 5, amp < 0 ? -1 : amp - at - 5);
    if (amp >= 0)
        result.Title = CleanFileName(TURL(result.Media).FileName);
}

void ResolveMetacafe(const TPage& page, TResult& result)
{
    const QString& text = page.Text;
    if (text.contains(QStringLiteral("mediaURL="))) {
        result.Media = PercentDecode(ValueAfter(text, QStringLiteral("mediaURL="), QStringLiteral("&")));
        if (text.contains(QStringLiteral("gdaKey=")))
            result.Media += "?__gda__=" + PercentDecode(ValueAfter(text, "gdaKey=", "&"));
    } else if (text.contains(QStringLiteral("\"mediaURL\":\""))) {
        QString value = ValueAfter(text, QStringLiteral("\"mediaURL\":\""), QStringLiteral("\""));
        result.Media = PercentDecode(value.replace(QStringLiteral("\\/"), QStringLiteral("/")));
    }
    if (result.Media.isEmpty())
        return;
    QString title = TitleTag(text);
    if (title.endsWith(QStringLiteral(" Video")))
        title = title.chopped(6).trimmed();
    if (title.endsWith('-'))
        title = title.chopped(1).trimmed();
    result.Title = FinishTitle(title);
}

void ResolveBigmir(const TPage& page, TResult& result)
{
    const qsizetype at = page.Text.indexOf(QStringLiteral("\"movie_url\""));
    if (at < 0)
        return;
    const qsizetype open = page.Text.indexOf('"', at + 11);
    const qsizetype close = open < 0 ? -1 : page.Text.indexOf('"', open + 1);
    if (close < 0)
        return;
    result.Media = PercentDecode(page.Text.mid(open + 1, close - open - 1).trimmed());
    QString title = TitleTag(page.Text);
    const qsizetype suffix = title.indexOf(BigmirTitleSuffix);
    if (suffix >= 0)
        title.truncate(suffix);
    result.Title = FinishTitle(title);
}

void ResolvePortalPlayer(const TPage& page, TResult& result)
{
    const QString key = ValueAfter(page.LowerURL, QStringLiteral("/key/"), QStringLiteral("/"));
    if (key.size() <= 5)
        return;
    result.Media = "http://" + PlayerServiceHost + "/get.php?key=" + key + "&file=1.flv";
    const qsizetype details = page.Text.indexOf(QStringLiteral("<div class=\"videodetials\">"));
    if (details >= 0) {
        const qsizetype open = page.Text.indexOf(QStringLiteral("<h1>"), details);
        const qsizetype close = page.Text.indexOf(QStringLiteral("</h1>"), details);
        if (open >= 0 && close > open)
            result.Title = FinishTitle(page.Text.mid(open + 4, close - open - 4).trimmed());
    }
    if (!result.Title.isEmpty())
        return;
    const QString decoded = PageBytesToText(page.Text);
    const QString title = Between(decoded, QStringLiteral("<title>\u00AB"), QStringLiteral("\u00BB"));
    if (!title.isEmpty())
        result.Title = CleanFileName(title + QStringLiteral(".flv"));
}

void ResolveAdultVideo(const TPage& page, TResult& result)
{
    const qsizetype m = page.URL.indexOf(QStringLiteral("m="));
    if (m < 0)
        return;
    QString number = page.URL.mid(m + 2).trimmed();
    if (const qsizetype amp = number.indexOf('&'); amp >= 0)
        number.truncate(amp);
    bool ok = false;
    if (number.toLongLong(&ok) <= 0 || !ok)
        return;
    const qsizetype thumb = page.Text.indexOf(QStringLiteral("thumb_media_"));
    if (thumb < 0)
        return;
    const QString folder =
        ValueAfter(page.Text, QStringLiteral("/thumbnails/videos/"), QStringLiteral("/"), thumb + 26);
    if (folder.isEmpty())
        return;
    result.Media = "http://" + AdultVideoHost + '/' + folder + '/' + number + ".flv";
    const QString decoded = PageBytesToText(page.Text);
    const qsizetype title = decoded.indexOf(QStringLiteral("<title>"));
    const QString name = title < 0 ? QString() : ValueAfter(decoded, QStringLiteral("-"), "-", title);
    if (!name.isEmpty())
        result.Title = CleanFileName(name + QStringLiteral(".flv"));
}

void ResolveBreak(const TPage& page, TResult& result)
{
    const QString& text = page.Text;
    const QString contentPath = ValueAfter(text, QStringLiteral("sGlobalContentFilePath='"), "'");
    const QString fileName = ValueAfter(text, QStringLiteral("sGlobalFileName='"), "'");
    const qsizetype path = text.indexOf(QStringLiteral("videoPath"));
    const qsizetype start = path < 0 ? -1 : text.indexOf(QStringLiteral("http://"), path);
    const qsizetype flv = start < 0 ? -1 : text.indexOf(QStringLiteral(".flv"), start);
    if (flv < 0)
        return;
    QString templ = text.mid(start, flv + 4 - start).remove(' ');
    templ.replace(QStringLiteral("'+sGlobalContentFilePath+'"), contentPath);
    templ.replace(QStringLiteral("\"+sGlobalContentFilePath+\""), contentPath);
    templ.replace(QStringLiteral("'+sGlobalFileName+'"), fileName);
    templ.replace(QStringLiteral("\"+sGlobalFileName+'"), fileName);
    result.Media = PercentDecode(templ);
    result.Title = FinishTitle(ValueAfter(text, QStringLiteral("id=\"vid_title\" content=\""), "\""));
}

// The resolution part (".480") of a new-form VKontakte page by its "hd" number and the quality.
QString VKResolution(const QString& player, int quality)
{
    const qsizetype hd = player.indexOf(QStringLiteral("\"hd\":"));
    const bool noFlv = player.contains(QStringLiteral("\"no_flv\":1"));
    QString r;
    if (hd >= 0) {
        const qsizetype comma = player.indexOf(',', hd + 5);
        const int n = comma < 0 ? 0 : player.mid(hd + 5, comma - hd - 5).trimmed().toInt();
        // A number past the table takes its best entry.
        const QString& entry = VKResolutions[std::min<qsizetype>(std::max(n, 0), VKResolutions.size() - 1)];
        if (n > 0) {
            switch (quality) {
            case 1:
                r = n < 3 ? entry : QStringLiteral("720");
                break;
            case 2:
                r = n < 2 ? entry : QStringLiteral("480");
                break;
            case 3:
                r = QStringLiteral("360");
                break;
            default:
                r = entry;
                break;
            }
        } else if (noFlv) {
            r = QStringLiteral("240");
        }
    }
    return r.isEmpty() ? r : '.' + r;
}

QString VKNewForm(const TPage& page)
{
    const QString player =
        Segment(page.Text, QStringLiteral("playerContainerHTML"), QStringLiteral("})()"), true);
    const QString host = ValueAfter(player, QStringLiteral("\"host\":\""), "\"").replace("\\/", "/");
    if (host.isEmpty())
        return {};
    const QString vtag = ValueAfter(player, QStringLiteral("\"vtag\":\""), "\"");
    if (!host.contains(SecondVKServerFragment)) {
        QString base = ValueAfter(player, QStringLiteral("('"), "'");
        base.truncate(base.lastIndexOf('/') + 1);
        if (base.isEmpty())
            return {};
        const QString r = VKResolution(player, page.Quality);
        const bool mp4 = player.contains(QStringLiteral("\"no_flv\":1")) || !r.isEmpty();
        return base + vtag + r + (mp4 ? QStringLiteral(".mp4") : QStringLiteral(".flv"));
    }
    const QString vkid = ValueAfter(player, QStringLiteral("\"vkid\":\""), "\"");
    if (vtag.isEmpty() || vkid.isEmpty())
        return {};
    const QString server = (host.startsWith(QStringLiteral("http://")) ? host : "http://" + host);
    return (server.endsWith('/') ? server : server + '/') + "assets/videos/" + vtag + vkid + ".vk.flv";
}

// The value after "name:" and the quote that follows it, up to the next "'".
QString FlashVar(const QString& vars, const QString& name)
{
    const qsizetype at = vars.indexOf(name);
    if (at < 0)
        return {};
    const qsizetype start = at + name.size() + 1;
    const qsizetype stop = vars.indexOf('\'', start);
    return stop < 0 ? QString() : vars.mid(start, stop - start);
}

QString VKOldForm(const TPage& page)
{
    const QString vars = Segment(page.Text, QStringLiteral("var flashVars"), QStringLiteral("})()"), true);
    const QString host = FlashVar(vars, QStringLiteral("host:"));
    if (host.isEmpty())
        return {};
    const QString vtag = FlashVar(vars, QStringLiteral("vtag:"));
    if (!host.contains('.')) {
        const qsizetype style = page.Text.indexOf(QStringLiteral("style.backgroundImage"));
        QString picture = style < 0 ? QString() : ValueAfter(page.Text, "(", ")", style);
        picture.truncate(picture.lastIndexOf('/') + 1);
        return picture.isEmpty() ? QString() : picture + vtag + ".flv";
    }
    if (vtag.isEmpty())
        return {};
    return "http://" + host + "/assets/videos/" + vtag + FlashVar(vars, QStringLiteral("vkid:")) + ".vk.flv";
}

void ResolveVKontakte(const TPage& page, TResult& result)
{
    result.Media = VKNewForm(page);
    if (result.Media.isEmpty())
        result.Media = VKOldForm(page);
    if (result.Media.isEmpty())
        return;
    QString header = Between(page.Text, QStringLiteral("<div id=\"header\">"), QStringLiteral("</div>"));
    const QString raquo = QStringLiteral("&raquo;");
    if (!header.contains(raquo))
        return;
    for (int i = 0; i < 6 && header.contains(raquo); ++i)
        header = header.mid(header.indexOf(raquo) + raquo.size());
    const qsizetype h1 = header.indexOf(QStringLiteral("</h1>"));
    if (h1 >= 0)
        result.Title = FinishTitle(header.left(h1).trimmed(), true);
}

// The five entities of XML itself, which metalink files use in addresses and names.
QString XmlEntitiesToText(QString text)
{
    if (!text.contains('&'))
        return text;
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

void ResolveMetalink(const TPage& page, TResult& result)
{
    QString files = XmlTagValue(page.Text, QStringLiteral("files"));
    QString attribute = QStringLiteral("name");
    QString name;
    const QString file = XmlGetElement(files, QStringLiteral("file"), attribute, name, false);
    if (attribute == QLatin1String("name") && !name.isEmpty())
        result.Title = CleanFileName(PageBytesToText(XmlEntitiesToText(name)));
    TXmlReader reader(file);
    int mirrors = 0;
    for (int i = 0; i < MaxMetalinkURLs && mirrors < MaxMirrors; ++i) {
        QString type = QStringLiteral("type");
        QString typeValue;
        QString inner;
        if (!reader.NextElement(QStringLiteral("url"), type, typeValue, inner))
            break;
        const QString kind = type == QLatin1String("type") ? typeValue.toLower() : QString();
        const QString url = XmlEntitiesToText(inner.trimmed());
        // Torrents, peer-to-peer links and addresses of other schemes are not ours to follow.
        if (url.isEmpty() || (!kind.isEmpty() && kind != "http" && kind != "ftp") ||
            !IsFollowableMediaURL(url))
            continue;
        if (result.Media.isEmpty()) {
            result.Media = url;
        } else {
            result.Mirrors += url + QStringLiteral("\r\n");
            ++mirrors;
        }
    }
}

// In the order the rows are tried.
const std::vector<TServiceRow>& ServiceTable()
{
    static const std::vector<TServiceRow> rows = {
        {{"youtube."}, ResolveYouTube},
        {{"rutube."}, ResolveRuTube},
        {{"video.mailportal."}, ResolveMailVideo},
        {{"video.google."}, ResolveGoogleVideo},
        {{"vision.rambler."}, ResolveRamblerVision},
        {{"tv.corbina."}, ResolveCorbinaTV},
        {{"metacafe."}, ResolveMetacafe},
        {{"video.bigmir."}, ResolveBigmir},
        {{"video.uaportal.", "player.uaportal."}, ResolvePortalPlayer},
        {{"adultvideo."}, ResolveAdultVideo},
        {{"break."}, ResolveBreak},
        {{"vkontakte.", "vkvideo."}, ResolveVKontakte},
    };
    return rows;
}

const TServiceRow* RowForHost(const QString& host)
{
    const QString lower = host.toLower();
    for (const TServiceRow& row : ServiceTable())
        for (const QString& fragment : row.Fragments)
            if (lower.contains(fragment))
                return &row;
    return nullptr;
}

} // namespace

bool IsFollowableMediaURL(const QString& url)
{
    const QString lower = url.trimmed().toLower();
    return (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://")) ||
            lower.startsWith(QStringLiteral("ftp://"))) &&
           TURL(url).Valid;
}

bool IsVideoSiteOrMetalink(const QString& host, const QString& url)
{
    return RowForHost(host) != nullptr || url.trimmed().toLower().endsWith(QStringLiteral(".metalink"));
}

void ResolveVideoPage(const QString& url, const QString& page, int quality, QString& title, QString& mirrors,
                      QString& mediaURL)
{
    title.clear();
    mirrors.clear();
    mediaURL.clear();
    const TPage input{page, url, url.toLower(), quality};
    TResult result;
    // Only the host picks a service: a file of another site named after one (youtube.metalink) is no page
    // of that service.
    if (const TServiceRow* row = RowForHost(TURL(url).Host))
        row->Resolve(input, result);
    else if (input.LowerURL.trimmed().endsWith(QStringLiteral(".metalink")))
        ResolveMetalink(input, result);
    if (!IsFollowableMediaURL(result.Media))
        return;
    mediaURL = result.Media.trimmed();
    title = result.Title;
    mirrors = result.Mirrors;
}

QString DecodeHtmlEntities(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&amp;quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&#33;"), QStringLiteral("!"), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&amp;nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
    return result.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
}
