/*
 * Feeds page fragments and metalink texts to ResolveVideoPage and checks the media address, title
 * and mirrors that come back. A table of pages drives one parameterised test, with a row for each
 * case. The metalink tests build their XML from a shared template, and the last one runs aria2 on
 * the same file and compares the addresses both programs would use. No page is fetched: the text
 * is passed in, and aria2 is pointed at a local port that refuses connections.
 */
#include "engine/pages/TubeFunctions.h"

#include "support/TestEnv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One page and what must come out of it. An empty Media means that nothing may be found. Title is
// a QString because some titles are Cyrillic, while the media addresses are plain Latin-1.
struct TPageCase {
    const char* Name;
    const char* URL;
    QByteArray Page; // the bytes as served
    // 0 asks for the best version and higher numbers for lesser ones, as the YouTube rows show: 0
    // gives fmt=37, 1 gives 22, 2 gives 18 and 3 leaves the format out.
    int Quality;
    const char* Media;
    QString Title;
};

// The three results of one call. They start empty, so a page that yields nothing leaves them
// empty.
struct TResolved {
    QString Title, Mirrors, Media;
};

TResolved Resolve(const QString& url, const QByteArray& page, int quality = 0)
{
    TResolved r;
    // Latin-1 turns each byte into the character of the same code, so byte 0xEB becomes U+00EB and
    // nothing is lost. The page's real character set can then still be applied to the title;
    // decoding as UTF-8 here would destroy the KOI8-R bytes.
    ResolveVideoPage(url, QString::fromLatin1(page), quality, r.Title, r.Mirrors, r.Media);
    return r;
}

// Builds a player page whose JSON object ends with the given flags, so they must be valid members
// without a leading comma. The title is the last part of the heading. Its doubly escaped space
// becomes a second blank after the real one, which is why the rows expect "My  trip" with two. The
// media address joins the folder from the script's first argument with the vtag, giving
// /u7/video/ab12 plus an ending chosen by the flags.
const QByteArray VKPlayer(const QByteArray& flags)
{
    return "<div id=\"header\"><h1>Video &raquo; Clips &raquo; My &amp;nbsp;trip</h1></div>\r\n"
           "var playerContainerHTML = x('http://cs1.vkontakte.test/u7/video/',"
           " {\"host\":\"cs1.vkontakte.test\",\"vtag\":\"ab12\"," +
           flags + "}) })();";
}

const QByteArray KOI8Clip = "\xeb\xcc\xc9\xd0"; // "Клип" in KOI8-R

// Media values are unescaped on the way, so ab%2D1 becomes ab-1, and titles lose characters unfit
// for a file name: the quotes around "big" and the colon after "Funny" are gone. In the player
// rows, hd is the best resolution on offer and the quality lowers it: hd 2 gives 480 at quality 0
// or 1 and 360 at 3, while hd 4 at quality 2 gives 480. With hd 0 and no_flv the result is 240,
// and without either flag it is a plain flv.
const TPageCase PageCases[] = {
    {"YouTubeBest", "http://www.youtube.test/watch?v=1",
     "var swfHTML = 'player?&video_id=ab%2D1&t=tk%3D9&x=1'\r\n"
     "<meta name=\"title\" content=\"A &amp;quot;big&quot; day&#33;\">\r\n",
     0, "http://www.youtube.com/get_video?asv=&video_id=ab-1&t=tk=9&fmt=37", "A big day!.flv"},
    {"YouTubeQuality1", "http://www.youtube.test/watch", "swfHTML &video_id=v&t=t&\r", 1,
     "http://www.youtube.com/get_video?asv=&video_id=v&t=t&fmt=22", ""},
    {"YouTubeQuality2", "http://www.youtube.test/watch", "swfHTML &video_id=v&t=t&\r", 2,
     "http://www.youtube.com/get_video?asv=&video_id=v&t=t&fmt=18", ""},
    {"YouTubeLowestHasNoFormat", "http://www.youtube.test/watch", "swfHTML &video_id=v&t=t&\r", 3,
     "http://www.youtube.com/get_video?asv=&video_id=v&t=t", ""},
    // Without "swfHTML" nothing is found, although the page would satisfy another row.
    {"YouTubeWithoutPlayerTriesNoOtherRow", "http://www.youtube.test/watch",
     "videoUrl=http%3A%2F%2Fv.test%2Fa.flv&mediaURL=http://m.test/b.flv&", 0, "", ""},
    {"RuTubeKoi8Title", "http://rutube.test/tracks/1.html",
     "<meta charset=koi8r>\r\nplayMovie({file='http%3A%2F%2Fvideo.rutube.test%2Fclip77.flv'&w=1})\r\n"
     "<img src=\"/t/clip77-1.jpg\" alt=\" " +
         KOI8Clip + " \">\r\n",
     0, "http://video.rutube.test/clip77.flv", QString::fromUtf8("Клип.flv")},
    {"MailPortalVideo", "http://video.mailportal.test/Mail/u/_v/123.html", "<img src=\"p-123.jpg\">", 0,
     "http://video.mailportal.test/mail/u/_v/v-123.flv", ""},
    {"GoogleVideo", "http://video.google.test/play?id=1",
     "x=1&videoUrl=http%3A%2F%2Fvp.test%2Fg.flv&y=2<title> Funny: cats </title>", 0, "http://vp.test/g.flv",
     "Funny cats.flv"},
    {"RamblerVision", "http://vision.rambler.test/users/bob/1/7/",
     "<embed src=\"rvideoplayer.swf\" flashvars='{\"id\":\"bob/1/7\"}'><a href=\"/users/bob/1/7/\">Sea</a>",
     0, "http://vision.rambler.test/public/bob/1/7/7-flash.flv", "Sea.flv"},
    {"CorbinaTVFromTheAddress", "http://tv.corbina.test/play?link=http://media.test/a/clip.flv&x=1", "", 0,
     "http://media.test/a/clip.flv", "clip.flv"},
    {"MetacafeWithKey", "http://www.metacafe.test/watch/1/",
     "mediaURL=http%3A%2F%2Fm.test%2Fv.flv&gdaKey=k%3D1&<title>Cat jump - Video</title>", 0,
     "http://m.test/v.flv?__gda__=k=1", "Cat jump.flv"},
    {"MetacafeJsonForm", "http://www.metacafe.test/watch/2/", "{\"mediaURL\":\"http:\\/\\/m.test\\/j.flv\"}",
     0, "http://m.test/j.flv", ""},
    {"Bigmir", "http://video.bigmir.test/show/5",
     "{\"movie_url\": \"http%3A%2F%2Fb.test%2Fm.flv\"}<title>Song - Bigmir)net - video</title>", 0,
     "http://b.test/m.flv", "Song.flv"},
    {"PortalPlayerTitleFromHeading", "http://video.uaportal.test/video/key/Abcdef12/",
     "<div class=\"videodetials\"><h1> Dance </h1>", 0,
     "http://player.uaportal.example/get.php?key=abcdef12&file=1.flv", "Dance.flv"},
    {"PortalPlayerTitleFromGuillemets", "http://video.uaportal.test/video/key/abcdef12/",
     "<title>\xc2\xab\xd0\x9d\xd0\xb0\xd0\xb7\xd0\xb2\xd0\xb0\xc2\xbb</title>", 0,
     "http://player.uaportal.example/get.php?key=abcdef12&file=1.flv", QString::fromUtf8("Назва.flv")},
    {"PortalPlayerShortKey", "http://video.uaportal.test/video/key/abc/", "", 0, "", ""},
    {"AdultVideo", "http://www.adultvideo.test/watch?m=42&x=1",
     "<title>Site - Clip name - more</title><img id=\"thumb_media_0123456789abcd\" "
     "src=\"http://t.test/thumbnails/videos/f7/42.jpg\">",
     0, "http://videos.adultvideo.example/f7/42.flv", "Clip name.flv"},
    {"Break", "http://www.break.test/index/clip.html",
     "sGlobalContentFilePath='2009/1';sGlobalFileName='clip';\n"
     "var videoPath = 'http://media.break.test/dnet/' + sGlobalContentFilePath + '/' + sGlobalFileName + "
     "'.flv';<meta id=\"vid_title\" content=\"Big Jump\">",
     0, "http://media.break.test/dnet/2009/1/clip.flv", "Big Jump.flv"},
    {"VKHd2Quality0", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":2,\"no_flv\":1"), 0,
     "http://cs1.vkontakte.test/u7/video/ab12.480.mp4", "My  trip.flv"},
    {"VKHd2Quality1", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":2,\"no_flv\":1"), 1,
     "http://cs1.vkontakte.test/u7/video/ab12.480.mp4", "My  trip.flv"},
    {"VKHd2Quality3", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":2,x"), 3,
     "http://cs1.vkontakte.test/u7/video/ab12.360.mp4", "My  trip.flv"},
    {"VKHd4Quality2", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":4,x"), 2,
     "http://cs1.vkontakte.test/u7/video/ab12.480.mp4", "My  trip.flv"},
    {"VKHd0NoFlv", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":0,\"no_flv\":1"), 0,
     "http://cs1.vkontakte.test/u7/video/ab12.240.mp4", "My  trip.flv"},
    {"VKPlainFlv", "http://vkontakte.test/video1_2", VKPlayer("\"x\":1"), 0,
     "http://cs1.vkontakte.test/u7/video/ab12.flv", "My  trip.flv"},
    // No resolution beyond the table: the best it has.
    {"VKHdBeyondTable", "http://vkontakte.test/video1_2", VKPlayer("\"hd\":9,x"), 0,
     "http://cs1.vkontakte.test/u7/video/ab12.1080.mp4", "My  trip.flv"},
    {"VKSecondServer", "http://vkontakte.test/video1_2",
     "playerContainerHTML {\"host\":\"vkvideo.test\",\"vtag\":\"t1\",\"vkid\":\"k2\"} })()", 0,
     "http://vkvideo.test/assets/videos/t1k2.vk.flv", ""},
    {"VKOldForm", "http://vkontakte.test/video1_3",
     "var flashVars = {host:'cs2.vkontakte.test', vtag:'t1', vkid:'k2'} })()", 0,
     "http://cs2.vkontakte.test/assets/videos/t1k2.vk.flv", ""},
    {"VKOldFormPictureFolder", "http://vkontakte.test/video1_3",
     "var flashVars = {host:'12', vtag:'t3'} })(); a.style.backgroundImage = url(http://cs3.test/p/th.jpg);",
     0, "http://cs3.test/p/t3.flv", ""},
    // Only http, https and ftp media addresses are followed.
    {"CorbinaScriptAddressRefused", "http://tv.corbina.test/play?link=javascript:alert(1)", "", 0, "", ""},
    {"GoogleFileAddressRefused", "http://video.google.test/p", "videoUrl=file%3A%2F%2F%2Fetc%2Fpasswd&", 0,
     "", ""},
    {"UnknownSite", "http://www.example.test/watch", "swfHTML &video_id=v&t=t&\r", 0, "", ""},
};

// Needs no shared state; the class exists to carry the table row as the test's parameter.
class PageCaseTest : public ::testing::TestWithParam<TPageCase> {};

TEST_P(PageCaseTest, ResolvesMediaAndTitle)
{
    const TPageCase& c = GetParam();
    const TResolved r = Resolve(c.URL, c.Page, c.Quality);
    EXPECT_EQ(r.Media, QString::fromLatin1(c.Media));
    EXPECT_EQ(r.Title, c.Title);
    // Video pages give a single address. Mirrors come from metalink files.
    EXPECT_TRUE(r.Mirrors.isEmpty());
}

// The row's Name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters and digits. A duplicate or a space would stop the whole test program at registration.
INSTANTIATE_TEST_SUITE_P(Services, PageCaseTest, ::testing::ValuesIn(PageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TubeFunctionsTest, RecognisesServiceHostsAndMetalinkNames)
{
    EXPECT_TRUE(IsVideoSiteOrMetalink("WWW.YouTube.test", "http://WWW.YouTube.test/watch"));
    // The address has blanks around it and is in upper case, so the ending must be compared after
    // trimming and without regard to case.
    EXPECT_TRUE(IsVideoSiteOrMetalink("files.test", " HTTP://FILES.TEST/DVD.METALINK "));
    EXPECT_FALSE(IsVideoSiteOrMetalink("files.test", "http://files.test/dvd.iso"));
    // A service name counts in the host, not in the path.
    EXPECT_FALSE(IsVideoSiteOrMetalink("files.test", "http://files.test/youtube.html"));
}

TEST(TubeFunctionsTest, DecodesTheFewEntitiesOfTitles)
{
    // Entity names match in any case, and a doubly escaped form is decoded in one go: &AMP;QUOT;
    // gives one quote, just as &quot; does.
    EXPECT_EQ(DecodeHtmlEntities("&AMP;QUOT;a&quot; b&#33;&AMP;NBSP;c&Nbsp;d"), "\"a\" b! c d");
}

// Wraps the address elements in a metalink 3.0 document with one file. Both arguments are pasted
// in as raw XML, so an ampersand in an address must already be written as &amp;.
QByteArray Metalink(const QByteArray& urls, const QByteArray& name = "disk.iso")
{
    return "<?xml version=\"1.0\"?>\n<metalink version=\"3.0\" "
           "xmlns=\"http://www.metalinker.org/\">\n<files>\n"
           "<file name=\"" +
           name + "\"><size>4</size><resources>\n" + urls + "</resources></file>\n</files>\n</metalink>\n";
}

// Each element tests a different rule. The torrent comes first and has the highest preference, yet
// must be skipped. The script address claims to be http, so the address itself has to be checked
// and not just its type. One element has no type and one writes it in upper case; both are to be
// accepted.
const QByteArray MixedURLs =
    "<url type=\"bittorrent\" preference=\"100\">http://127.0.0.1:9/disk.iso.torrent</url>\n"
    "<url type=\"ftp\" location=\"de\">ftp://127.0.0.1:9/pub/disk.iso</url>\n"
    "<url type=\"http\">javascript:alert(1)</url>\n"
    "<url type=\"http\" location=\"us\">http://127.0.0.1:9/a/disk.iso</url>\n"
    "<url location=\"fr\">http://127.0.0.1:9/b/disk.iso?x=1&amp;y=2</url>\n"
    "<url type=\"HTTP\">http://127.0.0.1:9/c/disk.iso</url>\n";

TEST(TubeFunctionsTest, MetalinkGivesFirstUsableAddressAndMirrorsSkippingTorrents)
{
    const TResolved r = Resolve("http://127.0.0.1/pack.metalink", Metalink(MixedURLs));
    // The first usable address in document order becomes the media address, here the ftp one, as
    // the torrent before it does not count.
    EXPECT_EQ(r.Media, "ftp://127.0.0.1:9/pub/disk.iso");
    // Mirrors keep the document's order and each ends with a line break, the last one too. The
    // script address is missing, and &amp; has become a plain ampersand.
    EXPECT_EQ(r.Mirrors, "http://127.0.0.1:9/a/disk.iso\r\nhttp://127.0.0.1:9/b/disk.iso?x=1&y=2\r\n"
                         "http://127.0.0.1:9/c/disk.iso\r\n");
    EXPECT_EQ(r.Title, "disk.iso");
}

TEST(TubeFunctionsTest, MetalinkKeepsTwentyMirrorsAndItsTitleInsideTheFolder)
{
    QByteArray urls;
    // Of the 30 addresses, m0 becomes the media address and m1 to m20 the mirrors; m21 to m29 are
    // dropped.
    for (int i = 0; i < 30; ++i)
        urls += "<url type=\"http\">http://127.0.0.1:9/m" + QByteArray::number(i) + "/f.bin</url>\n";
    // The name tries to climb out of the download folder, so the title must not carry its path
    // over.
    const TResolved r = Resolve("http://127.0.0.1/f.metalink", Metalink(urls, "../../etc/cron.d/job"));
    EXPECT_EQ(r.Media, "http://127.0.0.1:9/m0/f.bin");
    // Each mirror ends with one line break, so counting the breaks counts the mirrors.
    EXPECT_EQ(r.Mirrors.count("\r\n"), 20);
    EXPECT_TRUE(r.Mirrors.endsWith("/m20/f.bin\r\n"));
    // The exact title is left open: it must hold no slash and must not be empty, or there would be
    // no file name to save under.
    EXPECT_FALSE(r.Title.contains('/'));
    EXPECT_FALSE(r.Title.isEmpty());
    // A metalink file named after a service is still a metalink file.
    EXPECT_EQ(Resolve("http://127.0.0.1/youtube.metalink", Metalink(urls)).Media,
              "http://127.0.0.1:9/m0/f.bin");
}

// The same file read by aria2: it names the same file and tries the same addresses (its own order aside),
// the torrent apart. aria2 takes only addresses with a type, written in lower case, so every one has one.
TEST(TubeFunctionsTest, MetalinkAgreesWithAria2)
{
    // The constant is copied first because replace changes the array it is called on. The first
    // replacement touches just the element without a type, since in the others the type comes
    // before the location.
    const QByteArray file = Metalink(QByteArray(MixedURLs)
                                         .replace("<url location=", "<url type=\"http\" location=")
                                         .replace("\"HTTP\"", "\"http\""));
    const QString aria2 = QStandardPaths::findExecutable("aria2c");
    // A machine without aria2 skips the comparison instead of failing it.
    if (aria2.isEmpty())
        GTEST_SKIP() << "aria2c is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    const QString path = dir.path() + "/pack.metalink";
    ASSERT_TRUE(TestEnv::WriteFile(path, file));
    QProcess show;
    // With -S aria2 lists the files named in the metalink and downloads nothing.
    show.start(aria2, {"-S", path});
    // The time limit turns a hanging aria2 into a failed test instead of a stuck run.
    ASSERT_TRUE(show.waitForFinished(20000));
    EXPECT_TRUE(show.readAllStandardOutput().contains("|disk.iso"));

    // Port 9 on 127.0.0.1 refuses at once, so aria2 logs every address it tries and gives up.
    QProcess run;
    // A dry run saves no data, one try per address keeps the run short, and --log=- sends the log
    // to standard output, where the addresses are read from.
    run.start(aria2, {"--dry-run", "--max-tries=1", "--retry-wait=0", "--connect-timeout=2", "--log=-",
                      "--log-level=info", "--dir=" + dir.path() + "/out", "--metalink-file=" + path});
    ASSERT_TRUE(run.waitForFinished(60000));
    // A set, because aria2 chooses its own order and may log an address more than once.
    QSet<QString> tried;
    // The address runs up to the next blank, so the rest of the log line stays out of the capture.
    const QRegularExpression uri("Download aborted\\. URI=(\\S+)");
    for (auto it = uri.globalMatch(QString::fromUtf8(run.readAllStandardOutput())); it.hasNext();)
        tried.insert(it.next().captured(1));
    tried.remove("http://127.0.0.1:9/disk.iso.torrent");
    const TResolved r = Resolve("http://127.0.0.1/pack.metalink", file);
    QSet<QString> ours{r.Media};
    // The mirror text ends with a line break, so splitting leaves an empty last piece. Kept, it
    // would count as an address that aria2 never tried.
    for (const QString& mirror : r.Mirrors.split("\r\n", Qt::SkipEmptyParts))
        ours.insert(mirror);
    // Equal sets check both directions: no address that aria2 tries is missing here, and none is
    // offered that aria2 leaves alone, such as the script address.
    EXPECT_EQ(ours, tried);
}

} // namespace
