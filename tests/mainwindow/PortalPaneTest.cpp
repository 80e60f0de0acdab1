// The portal pane of the real main window against a local nginx standing in for the portal: the
// addresses it asks for (its access log is the proof), links it catches instead of following, its search
// and the search history, the list commands for history rows, closing it, and a screenshot.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/AddDownloadOptions.h"
#include "core/HistoryFileList.h"
#include "core/MyNodes.h"
#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalPane.h"
#include "mainwindow/portal/PortalSearchHistory.h"
#include "mainwindow/portal/WebBrowser.h"
#include "mainwindow/tree/CategoryTree.h"
#include "peers/NginxPeer.h"
#include "support/KeyInput.h"

namespace {

// An add-download window that notes the links it was shown.
struct TNotingAddWindow : IAddDownloadWindow {
    TNotingAddWindow(QStringList& shown, QString& options) : Shown(shown), Options(options) {}
    bool IsVisible() const override { return false; }
    QString ShownURL() const override { return {}; }
    int ShowDownloadInfo(const TAddDownloadRequest& request) override
    {
        Shown << request.URL;
        Options = T3RKRegistry("Kelvane").ReadSetting("AddingURLOptions");
        return 0;
    }
    void Focus() override {}
    void Close() override {}
    QStringList& Shown;
    QString& Options; // the tagged options waiting for the window
};

class TPortalPaneTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        ASSERT_TRUE(Server.isValid());
        const QByteArray log = Server.path().toUtf8() + "/portal.log";
        ASSERT_TRUE(
            Portal.Start(Server.path(),
                         "access_log " + log +
                             " portal;\n"
                             "location ~ \\.php$ { default_type text/html; return 200 '<html><head>"
                             "<title>Page $uri</title></head><body>$request_method $uri</body></html>'; }",
                         nullptr,
                         "types { text/html html; }\n"
                         "log_format portal '$request_method $request_uri type=$content_type "
                         "length=$content_length referer=$http_referer';"));
        TestEnv::WriteFile(Portal.Root + "/index.html",
                           "<html><head><title>Portal home</title></head><body><p>"
                           "<a href=\"page2.html\">Next page</a> <a href=\"files/setup.zip\">Setup</a>"
                           "</p></body></html>");
        TestEnv::WriteFile(Portal.Root + "/page2.html",
                           "<html><head><title>Second page</title></head><body>two</body></html>");
        T3RKRegistry("Kelvane").WriteSetting("PortalHost", QStringLiteral("127.0.0.1:%1").arg(Portal.Port));
    }
    TMainForm& Open()
    {
        TMainForm& form = Start();
        form.LinkIntake()->SetAddDownloadWindowFactory(
            [this](QWidget*) { return std::make_unique<TNotingAddWindow>(ShownLinks, ShownOptions); });
        form.resize(900, 560);
        form.show();
        return form;
    }
    TPortalPane* Pane() { return Form->Portal()->Pane(); }
    TWebBrowser* Browser() { return Pane()->PortalBrowser; }
    QStringList Requests() const
    {
        QFile file(Server.path() + "/portal.log");
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    // Waits until nginx logged a request that starts with `line`, and the browser is done.
    bool Requested(const QString& line)
    {
        const bool seen = WaitFor(line);
        if (!seen)
            ADD_FAILURE() << "requests: " << Requests().join(" | ").toStdString();
        return seen;
    }
    bool WaitFor(const QString& line)
    {
        return TestEnv::WaitUntil(
            [&] {
                for (const QString& seen : Requests())
                    if (seen.startsWith(line))
                        return Pane() && !Browser()->Busy();
                return false;
            },
            10000);
    }
    void TypeAndSearch(const QString& text)
    {
        QLineEdit* edit = Pane()->PortalSearchComboBox->lineEdit();
        edit->clear();
        TypeText(edit, text);
        Pane()->PortalSearchButton->click();
    }
    QString HistoryFile() const { return TestEnv::ReadFile(Form->Folders().Temp + "search.hnt"); }

    QTemporaryDir Server;
    Peers::TNginx Portal;
    QStringList ShownLinks;
    QString ShownOptions;
};

TEST_F(TPortalPaneTest, PortalNodeOpensThePaneWithTheCountryInEveryAddress)
{
    TMainForm& form = Open();
    form.CountryCode = "RUS";
    form.CategoryTree()->SelectCategoryNode(nidPortal);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_TRUE(Pane()->isVisible());
    ASSERT_TRUE(Requested("GET /?country=RUS type=- length=- referer=Kelvane"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kelvane %1 - Portal home").arg(TMainForm::VersionText));
    EXPECT_EQ(Browser()->LocationURL(), Portal.Url("?country=RUS"));

    // An address with a query takes the country with "&".
    form.Portal()->NavigatePortal(Portal.Url("search.php?bu=1&ss=abc"));
    ASSERT_TRUE(Requested("GET /search.php?bu=1&ss=abc&country=RUS "));
    // Pages about a download are posted forms without the country; a login in the link never leaves.
    TDownloadFileData* record = AddPaused("http://user:secret@files.example/pub/a%20b.zip");
    ASSERT_NE(record, nullptr);
    form.Portal()->FindMirrorsOnPortal(record->ID);
    const QString body =
        "did=" + QString::number(record->ID) + "&url=http%3A%2F%2Ffiles%2Eexample%2Fpub%2Fa%2520b%2Ezip";
    ASSERT_TRUE(Requested("POST /file.php type=application/x-www-form-urlencoded length=" +
                          QString::number(body.size()) + " referer=Kelvane"));
    form.Portal()->ReadPortalComments(record->ID);
    ASSERT_TRUE(Requested("POST /file.php type=application/x-www-form-urlencoded length=" +
                          QString::number(body.size() - QString("did=" + QString::number(record->ID)).size() +
                                          QString("readcomments=1").size())));
    for (const QString& line : Requests())
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

TEST_F(TPortalPaneTest, LinksToFilesBecomeDownloadsAndPagesAreFollowed)
{
    TMainForm& form = Open();
    form.Portal()->NavigatePortal(Portal.Url(""));
    ASSERT_TRUE(Requested("GET /?country=ENG"));
    EXPECT_EQ(form.ShowingCategoryID, nidPortal);
    // The keyboard walks the page's links: the second is the ZIP file.
    Browser()->setFocus();
    PressKey(Browser(), Qt::Key_Tab);
    PressKey(Browser(), Qt::Key_Tab);
    PressKey(Browser(), Qt::Key_Return);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !ShownLinks.isEmpty(); }, 5000));
    EXPECT_EQ(ShownLinks, QStringList{Portal.Url("files/setup.zip")});
    EXPECT_EQ(Browser()->LocationURL(), Portal.Url("?country=ENG"));

    PressKey(Browser(), Qt::Key_Backtab, Qt::ShiftModifier);
    PressKey(Browser(), Qt::Key_Return);
    ASSERT_TRUE(Requested("GET /page2.html "));
    EXPECT_TRUE(form.windowTitle().endsWith(" - Second page"));
    for (const QString& line : Requests())
        EXPECT_FALSE(line.contains("setup.zip")) << line.toStdString();

    // Back and forward follow the browser's own list.
    QAction* back = form.MainActionList()->Action("BackAction");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(form.MainActionList()->Action("ForwardAction")->isEnabled());
    form.MainActionList()->Execute("BackAction");
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return !Browser()->Busy() && form.windowTitle().endsWith("Portal home"); }, 5000));
    EXPECT_TRUE(form.MainActionList()->Action("ForwardAction")->isEnabled());

    // Only web pages load: another scheme is refused before anything is asked.
    const int before = Requests().size();
    Browser()->Navigate("file:///etc/passwd");
    Browser()->Navigate("javascript:alert(1)");
    TestEnv::Spin(100);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(Browser()->LocationURL(), Portal.Url("?country=ENG"));
    EXPECT_TRUE(Pane()->grab().save(ScreenshotPath("PortalPane")));
}

// A portal page hands a link over with tagged options ("?<...>.download"); the browser sends it on
// percent-encoded. The link is split off, its mirrors come along, and what a page must not decide is gone.
TEST_F(TPortalPaneTest, TaggedDownloadLinksKeepTheirMirrorsButNeverSetThePathOrAHiddenStart)
{
    TestEnv::WriteFile(
        Portal.Root + "/tagged.html",
        "<html><body><a href=\"files/tool.zip?&lt;mirror1&gt;http://m.example/tool.zip&lt;/mirror1&gt;"
        "&lt;savepath&gt;/etc/&lt;/savepath&gt;&lt;hidden&gt;1&lt;/hidden&gt;&lt;start&gt;0&lt;/start&gt;"
        "&lt;description&gt;Tool&lt;/description&gt;.download\">Tool</a></body></html>");
    TMainForm& form = Open();
    form.Portal()->NavigatePortal(Portal.Url("tagged.html"));
    ASSERT_TRUE(Requested("GET /tagged.html"));
    Browser()->setFocus();
    PressKey(Browser(), Qt::Key_Tab);
    PressKey(Browser(), Qt::Key_Return);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !ShownLinks.isEmpty(); }, 5000));
    EXPECT_EQ(ShownLinks, QStringList{Portal.Url("files/tool.zip")});
    TAddDownloadOptions taken;
    ParseAddDownloadOptions(ShownOptions, taken);
    EXPECT_EQ(taken.Mirrors, "http://m.example/tool.zip");
    EXPECT_EQ(taken.Description, "Tool");
    EXPECT_EQ(taken.SavePath, "");
    EXPECT_EQ(taken.Hidden, 0);
    EXPECT_EQ(taken.Start, 1);
    for (const QString& line : Requests())
        EXPECT_FALSE(line.contains("tool.zip")) << line.toStdString();
}

TEST_F(TPortalPaneTest, SearchRunsOnThePortalAndKeepsOneEntryPerQuery)
{
    TMainForm& form = Open();
    form.CategoryTree()->SelectCategoryNode(nidPortal + 5);
    ASSERT_TRUE(Requested("GET /search/?country=ENG"));
    Pane()->PortalScopeComboBox->setCurrentIndex(1);
    TypeAndSearch("  free tools ");
    ASSERT_TRUE(Requested("GET /search.php?bu=1&ss=free%20tools&country=ENG"));
    TypeAndSearch("zip");
    TypeAndSearch("Free Tools");
    ASSERT_TRUE(Requested("GET /search.php?bu=1&ss=Free%20Tools&country=ENG"));
    EXPECT_EQ(HistoryFile(), "<ss>Free Tools</ss><cat>0</cat>\r\n<ss>zip</ss><cat>0</cat>\r\n");
    EXPECT_EQ(Pane()->PortalSearchComboBox->count(), 2);
    EXPECT_EQ(Pane()->PortalSearchComboBox->itemText(0), "Free Tools");

    // An empty search is refused with a message and asks for nothing.
    const int before = Requests().size();
    QList<TSeenBox> seen;
    OnNextModal([](QWidget* box) { VisibleButtons(box).value(0)->click(); }, &seen);
    TypeAndSearch("   ");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, form.InterfaceText(lsOtherForms, 30531));
    TestEnv::Spin(50);
    EXPECT_EQ(Requests().size(), before);
}

TEST(TPortalSearchHistoryTest, FiftyEntriesAtMostNewestFirst)
{
    QTemporaryDir dir;
    TPortalSearchHistory history;
    history.Load(dir.path() + "/");
    for (int i = 1; i <= 51; ++i)
        history.Add("query " + QString::number(i), i % 6);
    ASSERT_EQ(history.Count(), 50);
    EXPECT_EQ(history.Query(0), "query 51");
    EXPECT_EQ(history.Category(0), 51 % 6);
    EXPECT_EQ(history.Query(49), "query 2");
    // The same query in another category is another entry; in the same one (any case) it moves up.
    history.Add("QUERY 10", 10 % 6);
    history.Add("query 10", 5);
    EXPECT_EQ(history.Query(0), "query 10");
    EXPECT_EQ(history.Query(1), "QUERY 10");
    EXPECT_EQ(history.Count(), 50);
    TPortalSearchHistory reread;
    reread.Load(dir.path() + "/");
    EXPECT_EQ(reread.Lines(), history.Lines());
}

TEST_F(TPortalPaneTest, CommentCommandsForHistoryRowsFollowTheirSizeAndClosingReturns)
{
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
    for (qint64 size : {150000, 300000})
        text += THistoryFileData("/home/user/files/f" + QString::number(size) + ".zip", 46000, 46000, size,
                                 "http://files.example/f" + QString::number(size) + ".zip", "d")
                    .ToXML() +
                "\r\n";
    QDir().mkpath(Home.path() + "/data/Kelvane/");
    TestEnv::WriteFile(Home.path() + "/data/Kelvane/history.xml",
                       (text + "</DownloadHistoryList>\r\n").toUtf8());
    TMainForm& form = Open();
    form.CategoryTree()->SelectCategoryNode(nidHistory);
    QTableView* rows = form.HistoryListView();
    ASSERT_EQ(rows->model()->rowCount(), 2);
    QAction* comment = form.MainActionList()->Action("AddCommentToKVTopAction");
    for (int row = 0; row < 2; ++row) {
        rows->selectRow(row);
        form.MainActionList()->UpdateAll();
        const qint64 size = form.SelectedHistoryRecords().first()->Size;
        EXPECT_EQ(comment->isEnabled(), size > 200000) << size;
    }
    form.MainActionList()->Execute("AddCommentToKVTopAction");
    ASSERT_TRUE(
        Requested("POST /addcomment.php type=application/x-www-form-urlencoded length=" +
                  QString::number(QString("url=http%3A%2F%2Ffiles%2Eexample%2Ff300000%2Ezip").size())));
    EXPECT_EQ(form.ShowingCategoryID, nidPortal);

    // Closing the pane shows what was shown before it.
    Pane()->PortalCloseButton->click();
    EXPECT_EQ(form.ShowingCategoryID, nidHistory);
    EXPECT_FALSE(Pane()->isVisible());
}

} // namespace
