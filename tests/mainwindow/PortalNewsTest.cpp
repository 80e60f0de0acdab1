// The news of the portal against nginx standing in for it, fetched by the real engine as the program's
// own download; its access log shows what was asked for.
#include "mainwindow/portal/PortalNews.h"

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/MyNodes.h"
#include "mainwindow/tray/HintF.h"
#include "mainwindow/tree/CategoryTree.h"
#include "peers/NginxPeer.h"

#include <QDir>

namespace {

class PortalNewsTest : public TMainFormHarness {
protected:
    Peers::TNginx Nginx;

    void SetUp() override
    {
        TMainFormHarness::SetUp();
        // The news come through the real engines.
        Services.reset();
        TServiceHost host;
        host.ConnectionTypeChooser = &KeepDefault;
        host.ShellLauncher = &Launcher;
        Services = std::make_unique<TServiceScope>(host);
        ASSERT_TRUE(Nginx.Start(Home.path() + "/nginx"));
        T3RKRegistry("Kelvane").WriteSetting("PortalHost", "127.0.0.1:" + QString::number(Nginx.Port));
    }
    void Serve(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(Nginx.Root + "/news/kv");
        ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/news/kv/" + name, text));
    }
    bool Stopped() const
    {
        const TDownloadFileData* news = Form->NewsDownload();
        return news && (news->State == dsComplete || news->State == dsError || news->State == dsPaused);
    }
    static THintForm* ShownPopUp()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<THintForm*>(widget); form && form->isVisible())
                return form;
        return nullptr;
    }
};

} // namespace

TEST_F(PortalNewsTest, TheNewsAreFetchedAfterTheNewestSeenCountedAndShown)
{
    Serve("0.news", "<id>42</id><header>Version 5.8 is out</header>\r\n"
                    "<id>41</id><header>Tom & Jerry <b>live</b></header>\r\n"
                    "<id>40</id><header></header>\r\n"
                    "<id>x</id><header>no number</header>\r\n");
    Start();
    Options().BaloonTrayLastNews = true;
    Form->NewsFetchAttempts = 3;
    Form->FetchNews(true);
    EXPECT_TRUE(Form->SilentCheck);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Stopped(); }, 20000));
    ASSERT_EQ(Form->NewsDownload()->State, dsComplete);
    // The completion moves the file into place and reads it after the state has changed.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Form->UnreadNewsCount == 2; }, 10000));
    EXPECT_TRUE(Nginx.AccessLog().contains("GET /news/kv/0.news HTTP/1.")) << Nginx.AccessLog().constData();

    EXPECT_EQ(Stored("lastnewsid"), "42");
    EXPECT_EQ(Stored("lastnewscount"), "2");
    EXPECT_EQ(Form->UnreadNewsCount, 2);
    EXPECT_EQ(Form->NewsFetchAttempts, 0);
    EXPECT_EQ(TestEnv::ReadFile(Form->Folders().Temp + "lastnews.txt"),
              "Version 5.8 is out\r\nTom & Jerry <b>live</b>\r\n");
    EXPECT_EQ(Form->NewsHintText, "Version 5.8 is out\r\nTom & Jerry <b>live</b>");
    EXPECT_NEAR(Options().LastNewsDateTime, DateTimeToDays(ClockTime), 1e-6);
    // The news node counts the news, also after the tree counted the downloads again.
    Form->CategoryTree()->CountCategoryDownloads();
    EXPECT_EQ(Form->Nodes()->FindNode(70006)->Count, 2);
    const QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(Form->CategoryTree()); *it && !node; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == 70006)
            node = *it;
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->text(0).endsWith(" (2)")) << node->text(0).toStdString();
    EXPECT_TRUE(node->font(0).bold());
    // The headlines are the hint, as text: a headline's markup is shown, not applied.
    EXPECT_TRUE(node->toolTip(0).contains("Version 5.8 is out<br>Tom &amp; Jerry &lt;b&gt;live&lt;/b&gt;"))
        << node->toolTip(0).toStdString();
    THintForm* popUp = ShownPopUp();
    ASSERT_TRUE(popUp);
    popUp->grab().save(ScreenshotPath("NewsPopUp"));

    // The next check asks for what came after item 42; a failed one changes nothing.
    Form->FetchNews(false);
    EXPECT_FALSE(Form->SilentCheck);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Stopped(); }, 20000));
    EXPECT_TRUE(Nginx.AccessLog().contains("GET /news/kv/42.news HTTP/1."));
    EXPECT_NE(Form->NewsDownload()->State, dsComplete);
    EXPECT_EQ(Stored("lastnewsid"), "42");
    EXPECT_EQ(Form->UnreadNewsCount, 2);

    // Read: the count goes.
    Form->SetNewsCount(0);
    EXPECT_EQ(Stored("lastnewscount"), "0");
    EXPECT_EQ(Form->Nodes()->FindNode(70006)->Count, 0);
    EXPECT_FALSE(node->font(0).bold());
}

TEST_F(PortalNewsTest, FiveFailedChecksInARowWaitForTheNextPeriod)
{
    Start();
    Options().UseLastNews = true;
    Options().LastNewsDateTime = 0;
    Form->NewsFetchAttempts = 5;
    Form->TimerTag = 1798; // the tick makes it 1799, a news tick
    Form->TimerTimer();
    EXPECT_EQ(Form->NewsFetchAttempts, 0);
    EXPECT_NEAR(Options().LastNewsDateTime, DateTimeToDays(ClockTime), 1e-6);
    EXPECT_FALSE(Form->NewsDownload());
}

TEST(PortalNewsText, TheListAndTheBalloonFollowTheirRules)
{
    EXPECT_EQ(PortalNewsURL("http://p.example", ""), "http://p.example/news/kv/0.news");
    EXPECT_EQ(PortalNewsURL("http://p.example", "junk"), "http://p.example/news/kv/0.news");
    EXPECT_EQ(PortalNewsURL("http://p.example", "17"), "http://p.example/news/kv/17.news");

    // A first line without a positive id names no newest item and is skipped; the other lines count.
    const TPortalNews news =
        ReadPortalNews("<id>-3</id><header>old</header>\n<id>9</id><header> new </header>");
    EXPECT_EQ(news.NewestID, 0);
    EXPECT_EQ(news.Headlines, QStringList{"new"});

    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << QString(100, QChar('a' + i));
    int seconds = 0;
    EXPECT_EQ(PortalNewsBalloonText(five, seconds), "- " + five[0] + "\r\n- " + five[1]);
    EXPECT_EQ(seconds, 16);
    const QStringList shortOnes = {"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(PortalNewsBalloonText(shortOnes, seconds), "- a\r\n- b\r\n- c\r\n- d\r\n- e");
    EXPECT_EQ(seconds, 34);
}
