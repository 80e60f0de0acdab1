// What the download record answers besides its states: section counts, FTPS mode, the folder and downloads
// of its links, the plug-in text, whether the portal report may name it, and mirrors.
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "core/Mirrors.h"

namespace {

// GoogleTest builds a fresh fixture object for each TEST_F, while TDownloadListFixture brings the
// list, Options and MainWindow that the tests work on.
class DownloadFileDataExtrasTest : public ::testing::Test, public TDownloadListFixture {
protected:
    // A finished download of a user who turned the portal report on.
    TDownloadFileData& Finished(const QString& url, qint64 size = 300000)
    {
        // The option is a negative, so false is what allows reporting. The default size of 300000
        // lies on the accepted side of the report's size limit, while 200000 is refused below.
        Options.dontSendLinks = false;
        TDownloadFileData& record = Add(url, dsComplete);
        record.Size = size;
        return record;
    }
};

TEST_F(DownloadFileDataExtrasTest, SectionCountFollowsOwnSiteAndSpeedModeLimits)
{
    // Both speed mode values are 2 and differ from the 5 of MaxNumberSections, so a result shows
    // which kind of limit won.
    Options.SpeedMode = 2;
    Options.SpeedModePar21 = 2;
    Options.MaxNumberSections = 5;
    TDownloadFileData& record = Add("http://127.0.0.1:1/a");
    // With connection types 1 and 2 the speed mode's 2 overrides even an own limit of 6. With type
    // 3 the own limit comes first, then the site's 4, then 2 again. Plain skips all of these and
    // yields 5.
    const struct {
        int Own, Site, ConnectionType, Plain, Expected;
    } cases[] = {
        {6, 0, 1, false, 2}, {6, 0, 2, false, 2}, {6, 0, 3, false, 6}, {0, 4, 3, false, 4},
        {0, 0, 3, false, 2}, {0, 0, 3, true, 5},  {6, 0, 1, true, 5},
    };
    // One record serves all rows, so every row sets its three inputs before asking.
    for (const auto& c : cases) {
        record.MaxSections = c.Own;
        record.SiteMaxSections = c.Site;
        Options.ConnectionType = c.ConnectionType;
        EXPECT_EQ(record.GetMaxSections(c.Plain), c.Expected)
            << c.Own << " " << c.Site << " " << c.ConnectionType << " " << c.Plain;
    }
    // Without a running engine of its own no section can be added or removed.
    record.State = dsDownloading;
    EXPECT_FALSE(record.CanAddSection());
    EXPECT_FALSE(record.CanRemoveSection());
    // The 6 still comes from the last table row; a refused AddSection must leave it alone.
    record.AddSection();
    EXPECT_EQ(record.MaxSections, 6);
}

TEST_F(DownloadFileDataExtrasTest, FTPSModeAndPageFolder)
{
    Options.FTPSSLType = 2;
    TDownloadFileData& record = Add("ftp://127.0.0.1:1/pub");
    // Stored and returned numbers are not the same scale: a stored 3 is answered with 1, a stored
    // 1 with the 2 set in Options.
    record.FTPSSLType = 3;
    EXPECT_EQ(record.GetFTPSSLType(), 1);
    record.FTPSSLType = 1;
    EXPECT_EQ(record.GetFTPSSLType(), 2);

    // The last path segment becomes a subfolder with a closing slash. An address without a path
    // adds nothing, so SaveDir comes back unchanged rather than with a doubled slash.
    record.SaveDir = "/d/";
    EXPECT_EQ(record.GetPageFolder(), "/d/pub/");
    TDownloadFileData& page = Add("http://127.0.0.1:1/");
    page.SaveDir = "/d/";
    EXPECT_EQ(page.GetPageFolder(), "/d/");
}

TEST_F(DownloadFileDataExtrasTest, LinkedDownloadsReferToThisOneAndEndTheBatchOnce)
{
    TDownloadFileData& folder = Add("ftp://127.0.0.1:1/pub");
    folder.SaveDir = "/d/";
    folder.NodeID = 1;
    folder.User = "u";
    folder.UseLogin = 1;
    // Taken after the folder itself was added, so that the difference below counts the batch
    // alone.
    const int fills = MainWindow.Fills;
    folder.AddLinkedDownloads(
        {"ftp://127.0.0.1:1/pub/a", "ftp://127.0.0.1:1/pub/b", "ftp://127.0.0.1:1/pub/c"}, true);
    // The folder record plus its three links. The links inherit its login and are saved in the
    // folder that GetPageFolder would name.
    ASSERT_EQ(List->Count(), 4);
    for (const QString name : {"a", "b", "c"}) {
        TDownloadFileData* added = List->FindByURL("ftp://127.0.0.1:1/pub/" + name, QString());
        ASSERT_NE(added, nullptr) << name.toStdString();
        EXPECT_EQ(added->Referer, folder.URL);
        EXPECT_EQ(added->SaveDir, "/d/pub/");
        EXPECT_EQ(added->User, "u");
        EXPECT_TRUE(added->AllFromFolder);
    }
    EXPECT_LE(MainWindow.Fills - fills, 1) << "one list refill for the batch";
}

TEST_F(DownloadFileDataExtrasTest, PluginInfoHasEveryElementUnescapedAndTheDateOnlyWhenSet)
{
    TDownloadFileData& record = Finished("http://127.0.0.1:1/a.zip", 1234);
    record.SaveDir = "/d/";
    record.Comment = "<b>";
    // TimeLeft is counted in days, so this is one and a half seconds; the text cuts it to 1
    // instead of rounding to 2.
    record.TimeLeft = 1.5 / 86400;
    QString info = record.GetPluginInfo();
    EXPECT_EQ(info, "<state>2</state><url>http://127.0.0.1:1/a.zip</url><resumemode>2</resumemode>"
                    "<saveto>/d/a.zip</saveto><size>1234</size><downloadedsize>0</downloadedsize>"
                    "<speed>0</speed><time>0</time><timeleft>1</timeleft><description><b></description>"
                    "<categoryid>1</categoryid>");
    // The date is the last element, month first. At exactly midnight the time part is dropped, so
    // a download dated 00:00:00 reads like one that has just a date.
    record.Date = DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_TRUE(record.GetPluginInfo().endsWith("<date>03/04/2026 05:06:07</date>"));
    record.Date = DateTimeToDays(QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    EXPECT_TRUE(record.GetPluginInfo().endsWith("<date>03/04/2026</date>"));
}

TEST_F(DownloadFileDataExtrasTest, PortalReportNamesOnlyPublicLargeFilesOfTheRightKind)
{
    // Force does not lift the rule against https. Private addresses, .lan names, localhost,
    // queries and logins in the address are refused too, and .htm is treated differently from
    // .html.
    const struct {
        const char* URL;
        qint64 Size;
        bool Force;
        bool Expected;
    } cases[] = {
        {"http://files.example.org/setup.exe", 300000, false, true},
        {"http://files.example.org/setup.exe", 200000, false, false},
        {"https://files.example.org/setup.exe", 300000, true, false},
        {"http://10.0.0.1/setup.exe", 300000, false, false},
        {"http://mirror.lan/setup.exe", 300000, false, false},
        {"http://localhost/setup.exe", 300000, false, false},
        {"http://files.example.org/page.htm", 300000, false, false},
        {"http://files.example.org/page.html", 300000, false, true},
        {"http://files.example.org/get.exe?id=1", 300000, false, false},
        {"http://user:pw@files.example.org/setup.exe", 300000, false, false},
    };
    for (const auto& c : cases) {
        TDownloadFileData& record = Finished(c.URL, c.Size);
        EXPECT_EQ(record.CanReportToPortal(c.Force), c.Expected) << c.URL;
    }
    TDownloadFileData& reported = Finished("http://files.example.org/x.exe");
    // Host, size and extension match the accepted first row, so the refusal below can come from
    // this mark alone.
    reported.stodt = 1;
    EXPECT_FALSE(reported.CanReportToPortal(false));
    EXPECT_TRUE(reported.CanReportToPortal(true)) << "forced, a reported one may be named again";
}

TEST_F(DownloadFileDataExtrasTest, AGamePortalInstallerIsReportedWithoutItsBuildNumber)
{
    TDownloadFileData& game = Finished("http://gamesportal.example/get/Name_abc.exe");
    // Called for its side effect: it fills ReportURL, here with the part from the underscore up to
    // the extension cut out.
    game.CanReportToPortal(false);
    EXPECT_EQ(game.ReportURL, "http://gamesportal.example/get/Name.exe");
    TDownloadFileData& other = Finished("http://files.example.org/Name_abc.exe");
    // A leftover value is planted so that the test can tell clearing from never having been set.
    other.ReportURL = "http://files.example.org/Name_abc.exe";
    other.CanReportToPortal(false);
    EXPECT_TRUE(other.ReportURL.isEmpty());
}

TEST_F(DownloadFileDataExtrasTest, MirrorsAreAddedOnceEach)
{
    TDownloadFileData& record = Add("http://127.0.0.1:1/a");
    // The result is the number of addresses added, 0 for empty text and -1 when the address given
    // is already known. The repeated address leaves the count at 2.
    EXPECT_EQ(record.AddMirrors(""), 0);
    EXPECT_EQ(record.AddMirrors("http://127.0.0.2:1/a\r\nhttp://127.0.0.3:1/a"), 2);
    EXPECT_EQ(record.AddMirrors("http://127.0.0.2:1/a"), -1);
    EXPECT_EQ(record.Mirrors->Count(), 2);
}

} // namespace
