/*
 * Checks how one download turns into others: an HTML page fetches its pictures and style sheets, a
 * metalink file gives way to the media it names, and a video page leads to a media file. A local
 * nginx serves the files and logs the requests. A test sets Options and writes the served files,
 * then adds a paused record with Add and lets RunAll start it and wait for the whole list. The
 * refused question needs no server: it calls AddPageResources directly on a page written to disk.
 * Messages of records made by Add gather in Log and explain a failed run.
 */
#include "engine/pages/PageLinks.h"

#include "DownloadListFixture.h"
#include "core/LogList.h"
#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/list/CompleteDownload.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "peers/NginxPeer.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// nginx with the content types of pages, pictures, style sheets and metalink files, and a log of each
// request's line, user agent and protocol.
bool StartNginx(Peers::TNginx& nginx, const QString& dir)
{
    // The path /video1_2 has no extension to look up, so its location sets text/html by hand;
    // without it the page would go out as application/octet-stream.
    const QByteArray types = "types { text/html html; image/png png; text/css css; video/mp4 mp4; "
                             "application/metalink+xml metalink; } default_type application/octet-stream;"
                             "location = /video1_2 { default_type text/html; }";
    // $request already ends with the protocol, so a logged line reads "GET /path
    // HTTP/1.0|agent|HTTP/1.0", which the metalink test searches for.
    return nginx.Start(dir, types, nullptr,
                       "log_format probe '$request|$http_user_agent|$server_protocol'; access_log " +
                           dir.toUtf8() + "/probe.log probe;");
}

class PageLinksTest : public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        // Five is also the number of records the page test ends with, the page and its four
        // resources.
        Options.MaxNumberSimultaneouslyDownloads = 5;
        Options.UseAutoRenameFile = false;
        Options.UseErrorIgnoring = false;
        Options.IShowInfoWhenError = false;
        Options.AttemptPause = 0;
        // Differs from the /down/ folder that Add gives its records, so a file saved in the
        // default folder fails the path checks.
        Options.DefaultSaveFolder = Dir.path() + "/default/";
        SetProgrammOptions(&Options);
    }
    // Makes a paused record that saves below /down/; nothing is fetched until RunAll or the test
    // itself acts on it.
    TDownloadFileData* Add(const QString& url)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Dir.path() + "/down/";
        QDir().mkpath(parameters.SaveDir);
        parameters.MaxSections = 2;
        TDownloadFileData* record = AddPaused(parameters);
        record->Log->Filter = 0;
        // The handler holds this fixture, so Log must outlive the record's messages. It is
        // attached here to the added record alone, not to records that a page adds during its run.
        record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        return record;
    }
    // The state alone does not tell the end: a record can show complete or error while its
    // completion or a restart is pending or workers still run. A record without an engine, or with
    // one of another type, makes the cast give null and counts as not busy.
    static bool Finished(const TDownloadFileData* record)
    {
        auto* engine = dynamic_cast<TDownloadHTTPFile*>(record->Engine.get());
        const bool busy = engine && (engine->IsCompletionPending() || engine->RestartPending ||
                                     TDownloadFileTestAccess::RunningWorkers(*engine) > 0);
        return (record->State == dsComplete || record->State == dsError) && !busy;
    }
    // Every download of the list has ended; true when all completed.
    bool RunAll(TDownloadFileData* first, int timeoutMs = 40000)
    {
        first->StartEngine();
        // The count is read anew at each poll because records are added during the run. A page
        // whose completion is still pending is not finished, which keeps the wait from ending
        // early.
        const bool ended = TestEnv::WaitUntil(
            [this] {
                for (int i = 0; i < List->Count(); ++i)
                    if (!Finished(List->At(i)))
                        return false;
                return true;
            },
            timeoutMs);
        // An error ends a download too, so the states are looked at again. After a timeout the
        // loop is skipped and the result is false.
        for (int i = 0; ended && i < List->Count(); ++i)
            if (List->At(i)->State != dsComplete)
                return false;
        return ended;
    }
    QString Fail() const { return Log.join('\n'); }

    QStringList Log;
};

// ASSERT_TRUE needs a function returning void and leaves just this helper; a failed write marks
// the test as failed, but the caller goes on.
void WriteServed(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(TestEnv::WriteFile(path, data));
}

TEST_F(PageLinksTest, PagePicturesAndStyleSheetsBecomeDownloadsBesideAPageCopyThatShowsThem)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx"));
    Options.UseGetImgSrcForTextHtmlFiles = true;
    Options.UseAskGetImgSrcForTextHtmlFiles = false;
    // The same server under another host name, so this picture counts as foreign and is expected
    // below Other/.
    const QString other = QStringLiteral("http://localhost:%1/ext/o.png").arg(nginx.Port);
    WriteServed(nginx.Root + "/site/a/page.html",
                "<html><head><link rel=\"stylesheet\" href=\"/css/s.css\"></head><body>\n"
                "<img src=\"../img/x.png\"><img src=\"pic.png\"><img src=\"" +
                    other.toUtf8() + "\"><img src=\"count.png?1\"></body></html>\n");
    const QMap<QString, QByteArray> served = {{"site/img/x.png", "picture x"},
                                              {"site/a/pic.png", "picture p"},
                                              {"css/s.css", "body{}"},
                                              {"ext/o.png", "picture o"}};
    for (auto it = served.begin(); it != served.end(); ++it)
        WriteServed(nginx.Root + '/' + it.key(), it.value());

    TDownloadFileData* page = Add(nginx.Url("site/a/page.html"));
    const int pageID = page->ID;
    ASSERT_TRUE(RunAll(page)) << Fail().toStdString();
    // The page and four resources; count.png?1, the fifth picture or style link, gets no record.
    ASSERT_EQ(List->Count(), 5);
    const QString base = Dir.path() + "/down/127.0.0.1/";
    EXPECT_EQ(page->TargetPath, base + "site/a/page.html");
    // Maps the server path to the path below the page's host folder: files of the same host keep
    // their path, the one from localhost moves below Other/.
    const QMap<QString, QString> saved = {{"site/img/x.png", "site/img/x.png"},
                                          {"site/a/pic.png", "site/a/pic.png"},
                                          {"css/s.css", "css/s.css"},
                                          {"ext/o.png", "Other/ext/o.png"}};
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(TestEnv::ReadFile(base + it.value()), served[it.key()]) << it.value().toStdString();
    // Index 0 is the page itself, so the added records start at 1.
    for (int i = 1; i < List->Count(); ++i) {
        EXPECT_EQ(List->At(i)->ImgSrcForID, pageID);
        EXPECT_EQ(List->At(i)->Referer, nginx.Url("site/a/page.html"));
        // Made absolute, a link kept the page's port.
        EXPECT_TRUE(List->At(i)->URL.contains(QStringLiteral(":%1/").arg(nginx.Port)));
    }
    // Every picture and style sheet of the copy names a file that is there; the counter link stays.
    const QString copy = QString::fromLatin1(TestEnv::ReadFile(page->TargetPath));
    // Group 1 is the quoted value of a src or href attribute.
    const QRegularExpression reference("(?:src|href)=\"([^\"]+)\"");
    int local = 0;
    for (auto it = reference.globalMatch(copy); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (target.contains('?'))
            continue;
        ++local;
        // A link is resolved from the folder of the copy, so "../img/x.png" leads to
        // site/img/x.png. A link left as "/css/s.css" would point below site/a/ and fail.
        EXPECT_TRUE(QFileInfo::exists(base + "site/a/" + target)) << target.toStdString();
    }
    // Without this count a copy that had lost its links would pass the loop unnoticed.
    EXPECT_EQ(local, 4);
    EXPECT_TRUE(copy.contains("\"count.png?1\""));
    // The page as it arrived stays where it was saved.
    EXPECT_TRUE(QFileInfo::exists(Dir.path() + "/down/page.html"));
}

TEST_F(PageLinksTest, MetalinkFileIsReplacedByItsMediaWithMirrors)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx"));
    // Just the first http address has a file behind it; the mirror address is there to be kept,
    // not to be fetched.
    const QByteArray media(300000, 'm');
    WriteServed(nginx.Root + "/data/real.bin", media);
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(nginx.Port);
    WriteServed(nginx.Root + "/files/pack.metalink",
                "<?xml version=\"1.0\"?>\n<metalink version=\"3.0\"><files><file name=\"disk image.bin\">"
                "<resources><url type=\"bittorrent\">" +
                    base + "/files/pack.torrent</url>\n<url type=\"http\">" + base +
                    "/data/real.bin</url>\n<url type=\"http\">" + base +
                    "/mirror/real.bin</url></resources></file></files></metalink>\n");

    TDownloadFileData* record = Add(nginx.Url("files/pack.metalink"));
    ASSERT_TRUE(RunAll(record)) << Fail().toStdString();
    EXPECT_EQ(record->URL, base + "/data/real.bin");
    // The page was read once, however often the section table looked at its end.
    EXPECT_EQ(Log.filter("Media address found in the page").size(), 1);
    EXPECT_EQ(record->Referer, nginx.Url("files/pack.metalink"));
    // The name comes from the metalink's file element, not from real.bin in the address.
    EXPECT_EQ(record->TargetPath, Dir.path() + "/down/disk image.bin");
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), media);
    ASSERT_TRUE(record->Mirrors);
    EXPECT_EQ(record->Mirrors->GetText().trimmed(), base + "/mirror/real.bin");
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + "/down/pack.metalink"));
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + "/down/pack.metalink.KVF"));
    // The metalink server was asked as the classic browser over HTTP/1.0; nobody asked for the torrent.
    const QByteArray log = TestEnv::ReadFile(nginx.Dir + "/probe.log");
    EXPECT_TRUE(
        log.contains("GET /files/pack.metalink HTTP/1.0|" + Options.UserAgents[1].toUtf8() + "|HTTP/1.0"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("torrent"));
}

// The question before fetching a page's resources: anything but YES leaves the page as it is.
TEST_F(PageLinksTest, RefusedQuestionAddsNoResources)
{
    struct TRefusing : TNoWindowCompletionServices {
        int AskWithDontAsk(const TMessageDialog& message) override
        {
            Asked << message.Text << QString::number(message.Seconds) << message.Buttons
                  << QString::number(*message.DontAsk);
            // Any answer other than YES must act as a refusal.
            return 7;
        }
        // Four strings per question: text, seconds, buttons and the state of the box.
        QStringList Asked;
    } refusing;
    // Declared after refusing and so destroyed before it, which keeps the pointer valid for the
    // scope's whole life.
    const TServiceScope scope{{.Completion = &refusing}};
    Options.UseGetImgSrcForTextHtmlFiles = true;
    Options.UseAskGetImgSrcForTextHtmlFiles = true;
    TDownloadFileData* page = Add("http://site.test/a/page.html");
    // The download never runs, so its result is set up by hand: a target path and a page with two
    // pictures to offer.
    page->TargetPath = Dir.path() + "/down/page.html";
    WriteServed(page->TargetPath, "<img src=\"x.png\"><img src=\"y.png\">");
    EXPECT_FALSE(page->AddPageResources());
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(page->TargetPath, Dir.path() + "/down/page.html");
    // Four strings mean exactly one question, although the page has two pictures.
    ASSERT_EQ(refusing.Asked.size(), 4);
    // Asked once, with the do-not-ask-again box bound to the setting that is on.
    EXPECT_EQ(refusing.Asked.mid(1), QStringList({"60", "YES NO", "1"}));
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + "/down/site.test"));
}

// A video page's host is no address of this machine: the download goes through nginx as its HTTP proxy,
// which serves every request from its own folder.
TEST_F(PageLinksTest, VideoPageLeadsToTheMediaOfTheChosenQuality)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx"));
    Options.VideoQuality = 1;
    // Entry 1 is the one that ProxyID = 1 selects below.
    Proxies.Entries[1].SetValues("127.0.0.1", nginx.Port, {}, {}, 0, ptHTTP, 1, 0);
    // The expected address joins the folder, the vtag and the quality: /u7/video/ + ab12 +
    // .480.mp4.
    WriteServed(nginx.Root + "/video1_2",
                "<div id=\"header\"><h1>Video &raquo; My trip</h1></div>\r\n"
                "var playerContainerHTML = x('http://cs1.vkontakte.test/u7/video/',"
                " {\"host\":\"cs1.vkontakte.test\",\"vtag\":\"ab12\",\"hd\":2,\"no_flv\":1}) })();\r\n");
    const QByteArray media(200000, 'v');
    WriteServed(nginx.Root + "/u7/video/ab12.480.mp4", media);
    // A file of the other quality with other bytes, so a wrong choice shows in the content as well
    // as in the address.
    WriteServed(nginx.Root + "/u7/video/ab12.720.mp4", "wrong quality");

    TDownloadFileData* record = Add("http://vkontakte.test/video1_2");
    record->ProxyID = 1;
    ASSERT_TRUE(RunAll(record)) << Fail().toStdString();
    EXPECT_EQ(record->URL, "http://cs1.vkontakte.test/u7/video/ab12.480.mp4");
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), media);
    // The name is taken from the heading, without the part before the &raquo; sign.
    EXPECT_TRUE(QFileInfo(record->TargetPath).fileName().startsWith("My trip"))
        << record->TargetPath.toStdString();
}

} // namespace
