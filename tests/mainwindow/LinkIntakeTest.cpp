/*
 * Checks how links, notices and copied texts travel through the link intake to the add-download
 * windows and the main window. Most tests write values into the settings store, send a message to
 * the intake's handle, and then compare two recordings: the windows shown, and the fake host's log
 * of actions. The intake and the fake windows work on the host's one store, so a value must be
 * stored before the message that makes the intake read it. Clipboard and hot key tests call the
 * intake directly or go through the real clipboard. The last clipboard test starts a second copy
 * of the test program on its own X display.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/intake/LinkIntake.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

namespace {

// What an add-download window was shown: the request and the tagged options it took.
struct TShownLink {
    TAddDownloadRequest Request;
    // Read from the store when the window is shown, because the options do not travel inside the
    // request.
    QString Options;
};

// An add-download window that records what it was shown; a modal one answers `ModalResult` at once.
struct TFakeAddWindow : IAddDownloadWindow {
    // The list and the store are held by reference, so both must live as long as the window is
    // used. The modal result is copied, so changing it later does not affect a window that exists
    // already.
    TFakeAddWindow(std::vector<TShownLink>& shown, T3RKRegistry& store, int modalResult)
        : Shown(shown), Store(store), ModalResult(modalResult)
    {
    }
    bool IsVisible() const override { return Visible; }
    QString ShownURL() const override { return URL; }
    // A modeless window answers 0 and stays visible until it is closed. A modal one returns its
    // result at once and is never visible afterwards, as if the user had already answered it.
    int ShowDownloadInfo(const TAddDownloadRequest& request) override
    {
        // The options must be recorded before the next line empties them. Emptying keeps them from
        // being applied to the following link as well.
        Shown.push_back({request, Store.ReadSetting("AddingURLOptions")});
        Store.WriteSetting("AddingURLOptions", QString());
        URL = request.URL;
        Visible = request.NonModal;
        return request.NonModal ? 0 : ModalResult;
    }
    void Focus() override {}
    // Closing only hides the window; the object lives on until its owner lets it go, which lets a
    // test still ask IsVisible() after a close.
    void Close() override { Visible = false; }
    std::vector<TShownLink>& Shown;
    T3RKRegistry& Store;
    int ModalResult;
    QString URL;
    bool Visible = false;
};

// The main window as the intake sees it: every call is recorded as a line.
struct TFakeHost : ILinkIntakeHost {
    QWidget* Window() override { return nullptr; }
    T3RKRegistry* SettingsStore() override { return &Store; }
    TProgrammOptions* Options() override { return &Settings; }
    bool PublishHandleInRegistry() const override { return true; }
    // QStringList::value() gives an empty string for an index outside the list, so tests that set
    // no arguments need no special case.
    QString Argument(int index) const override { return Arguments.value(index); }
    // This is the host's own flag for the main window, not the fixture's list of shown
    // add-download windows that has the same name.
    bool WindowShown() const override { return Shown; }
    void ShowMinimizeAction() override { Log << "show"; }
    void TemporaryStartStopAction() override { Log << "temporary start/stop"; }
    void SpeedModeAction(int mode) override { Log << "speed mode " + QString::number(mode); }
    void AddingURLsAction(bool withSender) override { Log << (withSender ? "links from main" : "links"); }
    void StartAllAction() override { Log << "start all"; }
    void StopAllAction() override { Log << "stop all"; }
    void ExitAction() override { Log << "exit"; }
    void ReloadSettings() override { Log << "reload"; }
    void BroadcastSettingsChanged() override { Log << "broadcast"; }
    void ReplaySpeedToBand(TWindowHandle band) override { Log << "replay " + QString::number(band); }
    void MarkUserActive(int seconds) override { Log << "active " + QString::number(seconds); }
    bool PlayFlvFile(const QString& path, const QString&) override
    {
        Log << "play " + path;
        return true;
    }
    bool ImportPartFile(const QString& path) override
    {
        Log << "import " + path;
        return true;
    }
    void ParseUrlList(const QString& text) override { Log << "list " + text; }
    void OpenCommandLineFile(const QString& file, const QString& second) override
    {
        Log << "file " + file + " " + second;
    }
    void ReportUnreadableFile(const QString& path) override { Log << "unreadable " + path; }
    bool TaskbarCreated() override { return true; }
    // Only the event's name is logged; its second argument is dropped.
    void RaisePluginEvent(const QString& event, const QString&) override { Log << event; }
    void SetClipboardText(const QString& text) override { Log << "clipboard " + text; }
    bool SharedAddWindowShows(const QString& text) override { return text == SharedShows; }
    bool PassUrlToNotAFileDialog(const QString&) override { return false; }
    bool ReuseSiteExplorerForUrl(const QString& url) override { return url == ExplorerTakes; }

    T3RKRegistry Store{"Kelvane"};
    TProgrammOptions Settings;
    QStringList Arguments;
    bool Shown = true;
    QStringList Log;
    // This and the next default equal none of the texts the tests use, so both questions are
    // answered "no" until a test sets a link. An empty default would say "yes" to an empty text.
    QString SharedShows = "-";
    QString ExplorerTakes = "-";
};

class LinkIntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes the file behind the current user's registry root, so that settings saved by an
        // earlier test are not read from it.
        QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
        // The plain pointer is noted before ownership passes to the intake with the return.
        // ModalResult is read when the window is made, so a test must set it before handing over
        // the link.
        Intake.SetAddDownloadWindowFactory([this](QWidget*) {
            auto window = std::make_unique<TFakeAddWindow>(Shown, Host.Store, ModalResult);
            Made.push_back(window.get());
            return window;
        });
    }

    // Hands a link over as a browser add-in or a second start does; answers the message result.
    qint64 HandOver(const QString& url, const QString& referer = {}, const QString& options = {},
                    qint64 wParam = 1)
    {
        // All three values have to be stored before the message goes out, since the message itself
        // carries no text. wParam tells who hands the link over: the tests use 0 for a browser
        // that can be refused, and 1 or 77 for others.
        Host.Store.WriteSetting("AddingURL", url, true);
        Host.Store.WriteSetting("AddingREF", referer, true);
        Host.Store.WriteSetting("AddingURLOptions", options);
        // SendMessage returns after the intake has handled the message, so a test can check the
        // recordings right away without waiting.
        return SendMessage(Intake.Handle(), Intake.AddUrlMessage, wParam, 0);
    }

    // The notice code travels as wParam and its detail as lParam.
    qint64 Notify(qint64 code, qint64 lParam)
    {
        return SendMessage(Intake.Handle(), Intake.NotifyMessage, code, lParam);
    }

    // The host must stay declared before the intake: members are built in this order and destroyed
    // in reverse, and the intake is given a reference to the host.
    TFakeHost Host;
    TLinkIntake Intake{Host, "Kelvane"};
    std::vector<TShownLink> Shown;
    std::vector<TFakeAddWindow*> Made; // alive only while their slot holds them
    int ModalResult = 1;
};

} // namespace

TEST_F(LinkIntakeTest, ALinkOpensOneWindowWithItsValuesWhichAreClearedOnReading)
{
    HandOver("http://127.0.0.1/a.zip", "http://127.0.0.1/page", "<category>2</category>");
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Request.URL, "http://127.0.0.1/a.zip");
    EXPECT_EQ(Shown[0].Request.Referer, "http://127.0.0.1/page");
    EXPECT_EQ(Shown[0].Options, "<category>2</category>");
    EXPECT_TRUE(Shown[0].Request.FromLink);
    EXPECT_TRUE(Shown[0].Request.NonModal);
    // The offset grows by 30 for each slot: the first window gets 30, the second, further down,
    // gets 60.
    EXPECT_EQ(Shown[0].Request.CascadeOffset, 30);
    // The fake window empties the options itself, but the link and the referer can only have been
    // cleared by the intake.
    for (const char* value : {"AddingURL", "AddingREF", "AddingURLOptions"})
        EXPECT_EQ(Host.Store.ReadSetting(value), "") << value;

    EXPECT_EQ(SendMessage(Intake.Handle(), Intake.AddUrlMessage, 1, 0), 0);
    EXPECT_EQ(Shown.size(), 1u) << "an empty AddingURL opens nothing";

    // The stored link must not be empty, or the message would open nothing as above. This marker
    // passes that check, and the request then carries an empty link while the real one stays in
    // the options.
    HandOver("-addurl", "", "<url>http://127.0.0.1/b</url>");
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Request.URL, "") << "-addurl stands for the link in the options";
    EXPECT_TRUE(Shown[1].Request.FromLink);
    EXPECT_EQ(Shown[1].Request.CascadeOffset, 60);
}

// The add-download windows the user's processes can see, by their link.
QStringList PublishedAddWindows()
{
    // Goes through the window list instead of the fixture's pointers, so it checks what is
    // published: the class name picks out the add-download windows and the window text is the
    // link.
    QStringList links;
    for (const TWindowInfo& window : EnumWindows())
        if (window.ClassName == "TFileInfoForm")
            links << window.Text;
    return links;
}

TEST_F(LinkIntakeTest, OneWindowPerLinkAtMostTwentyAndClosedOnesAreFreed)
{
    // The second handover finds the link in an open window. The count of 20 shown links further
    // down also proves that this window was not filled a second time.
    HandOver("http://127.0.0.1/same");
    HandOver("http://127.0.0.1/same");
    EXPECT_EQ(Made.size(), 1u) << "the link's window is open already";

    // Makes 24 different links on top of the first, 25 in all. Links 1 to 19 fill the remaining
    // slots, and 20 to 24 find none free.
    for (int i = 1; i < 25; ++i)
        HandOver(QString("http://127.0.0.1/%1").arg(i));
    EXPECT_EQ(Made.size(), 20u);
    EXPECT_EQ(Shown.size(), 20u) << "links beyond 20 open windows are dropped";
    EXPECT_EQ(PublishedAddWindows().size(), 20);
    EXPECT_TRUE(PublishedAddWindows().contains("http://127.0.0.1/same"));

    // The user closes the first window: its slot takes the next link.
    for (const TWindowInfo& window : EnumWindows())
        if (window.ClassName == "TFileInfoForm" && window.Text == "http://127.0.0.1/same")
            SendMessage(window.Handle, WM_CLOSE, 0, 0);
    // Must be checked before the next link is handed over, because reusing the slot can destroy
    // this window and leave the pointer dangling.
    EXPECT_FALSE(Made[0]->IsVisible());
    HandOver("http://127.0.0.1/new");
    // Made counts every window ever created, so it grows to 21 while the number of published ones
    // stays at 20.
    EXPECT_EQ(Made.size(), 21u);
    // The new window sits in the freed first slot, so its offset is 30 again and not that of a
    // 21st window.
    EXPECT_EQ(Shown.back().Request.CascadeOffset, 30);
    EXPECT_FALSE(PublishedAddWindows().contains("http://127.0.0.1/same"));
    EXPECT_TRUE(PublishedAddWindows().contains("http://127.0.0.1/new"));
    EXPECT_EQ(PublishedAddWindows().size(), 20);
}

TEST_F(LinkIntakeTest, ARefusedModalWindowAnswers302OnlyToABrowser)
{
    // A modal window needs both this option and wParam 0. Only then does the intake wait for the
    // user's answer and report a refusal to the sender.
    Host.Settings.OpenCanceledURLsInBrowser = true;
    ModalResult = 2;
    // Result 2 counts as a refusal and becomes 302; the same call with result 1 further down
    // answers 0.
    EXPECT_EQ(HandOver("http://127.0.0.1/a", "", "", 0), 302);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_FALSE(Shown[0].Request.NonModal);
    EXPECT_EQ(HandOver("http://127.0.0.1/b", "", "", 77), 0) << "a second start is never refused";
    ModalResult = 1;
    EXPECT_EQ(HandOver("http://127.0.0.1/c", "", "", 0), 0);

    // With the option off, even a browser's link opens a modeless window and gets 0 at once,
    // before the user has decided anything.
    Host.Settings.OpenCanceledURLsInBrowser = false;
    EXPECT_EQ(HandOver("http://127.0.0.1/d", "", "", 0), 0);
    EXPECT_TRUE(Shown.back().Request.NonModal);
}

TEST_F(LinkIntakeTest, TextsThatAreNoLinkGoToImportListOrFile)
{
    // The handed-over text alone decides the way it takes: this file goes to the import, a path
    // after "ALL " is read as a page, another path is opened as a file, and a link opens a window.
    const QString partFile = QDir::tempPath() + "/film.avi.KVF";
    const QString page = QDir::tempPath() + "/page text.htm";
    ASSERT_TRUE(TestEnv::WriteFile(partFile, QByteArray(300, 'x')));
    ASSERT_TRUE(TestEnv::WriteFile(page, "<a href=\"http://127.0.0.1/x\">\n<a href=\"http://127.0.0.1/y\">"));
    // The intake passes on the argument at index 1 together with a file to open, so "second" shows
    // up in the log and "first" does not.
    Host.Arguments = {"first", "second"};

    HandOver(partFile);
    // The page's text reaches the parser with the referer as its SourceURL line. Its "\n" line
    // ends become "\r\n", and the last line, which had none, gets one too.
    HandOver("ALL " + page, "http://127.0.0.1/p");
    HandOver("ALL " + QDir::tempPath() + "/missing.htm");
    // This test does not create the file: the path goes to the host as it stands, unlike the "ALL
    // " page, which has to be readable.
    HandOver("/tmp/list.xml");
    HandOver("http://127.0.0.1/still");
    EXPECT_EQ(Host.Log,
              QStringList({"import " + partFile,
                           "list 2\r\nSourceURL:http://127.0.0.1/p\r\n<a href=\"http://127.0.0.1/x\">\r\n"
                           "<a href=\"http://127.0.0.1/y\">\r\n",
                           "unreadable " + QDir::tempPath() + "/missing.htm", "file /tmp/list.xml second"}));
    EXPECT_EQ(Shown.size(), 1u) << "an unreadable file ends only its own handling";
}

TEST(SafeAddingOptionsTest, AFileNameWithAPathKeepsOnlyItsBareName)
{
    // The name is cut after its last slash or backslash, so "../../.bashrc" leaves ".bashrc". A
    // name that is only ".." becomes empty, while dots inside "a..b.zip" do no harm. Paths in
    // other tags, such as the referer, stay as they are.
    const QList<QPair<QString, QString>> cases = {
        {"<filename>../../.bashrc</filename>", "<filename>.bashrc</filename>"},
        {"<referer>r</referer><filename>/etc/x.zip</filename><start>1</start>",
         "<referer>r</referer><filename>x.zip</filename><start>1</start>"},
        {"<filename>sub\\a.zip</filename>", "<filename>a.zip</filename>"},
        {"<filename>..</filename>", "<filename></filename>"},
        {"<filename>a..b.zip</filename>", "<filename>a..b.zip</filename>"},
        {"<filename>a.zip</filename>", "<filename>a.zip</filename>"},
        {"<referer>../x</referer>", "<referer>../x</referer>"},
    };
    for (const auto& [given, safe] : cases)
        EXPECT_EQ(SafeAddingOptions(given), safe) << given.toStdString();
}

TEST_F(LinkIntakeTest, AHandedOverFileNameNeverLeavesTheTargetFolder)
{
    // The fake window reads the options from the store while it is being shown, so the shortened
    // name must be written back there before the window opens.
    HandOver("http://127.0.0.1/a", "", "<filename>../../../x.exe</filename>");
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Options, "<filename>x.exe</filename>");
}

TEST_F(LinkIntakeTest, NoticesAndOtherMessagesReachTheirActions)
{
    const QString flv = QDir::tempPath() + "/clip.flv";
    ASSERT_TRUE(TestEnv::WriteFile(flv, "FLV"));
    struct TCase {
        qint64 Code, LParam;
        QString SmartPrograms;
        QStringList Log;
    };
    // The detail matters as much as the code. Code 200 with 0 and code 100 with 1 do nothing. Code
    // 300 starts all downloads for exactly 1 and stops them for any other value, as the row with 7
    // shows. An unknown code such as 77 is ignored.
    const QList<TCase> cases = {
        {1, 0, "opera.exe IEXPLORE.EXE", {"active 7"}},
        {1, 0, "opera.exe", {}},
        {200, 5, "", {"replay 5"}},
        {200, 0, "", {}},
        {100, 0, "", {"reload", "broadcast"}},
        {100, 1, "", {}},
        {300, 1, "", {"start all"}},
        {300, 0, "", {"stop all"}},
        {300, 7, "", {"stop all"}},
        {77, 0, "", {}},
    };
    for (const TCase& c : cases) {
        Host.Log.clear();
        Host.Settings.SmartPrograms = c.SmartPrograms;
        Notify(c.Code, c.LParam);
        EXPECT_EQ(Host.Log, c.Log) << c.Code << " " << c.LParam;
    }

    Host.Log.clear();
    Host.Store.WriteSetting("FLVForPlay", flv);
    Notify(500, 0);
    // The file does not exist, so nothing is played, yet the stored path is used up all the same:
    // the setting reads empty afterwards.
    Host.Store.WriteSetting("FLVForPlay", QDir::tempPath() + "/none.flv");
    Notify(500, 0);
    EXPECT_EQ(Host.Log, QStringList({"play " + flv}));
    EXPECT_EQ(Host.Store.ReadSetting("FLVForPlay"), "");

    Host.Log.clear();
    // Two requests, one with the main window hidden and one with it shown, must give a single
    // "show" in the log.
    Host.Shown = false;
    SendMessage(Intake.Handle(), Intake.ShowOnTopMessage, 0, 0);
    Host.Shown = true;
    SendMessage(Intake.Handle(), Intake.ShowOnTopMessage, 0, 0);
    // wParam 1 logs "links" and 0 logs "links from main", so a zero wParam is what sets the
    // withSender flag.
    SendMessage(Intake.Handle(), Intake.AddUrlsMessage, 1, 0);
    SendMessage(Intake.Handle(), Intake.AddUrlsMessage, 0, 0);
    SendMessage(Intake.Handle(), Intake.ConnectMessage, 0, 0);
    EXPECT_EQ(Host.Log, QStringList({"show", "links", "links from main", "kv_connect"}));
}

TEST_F(LinkIntakeTest, AfterTheExitNoticeLinksAndShowRequestsAreNoLongerTaken)
{
    Notify(400, 0);
    EXPECT_EQ(Host.Log, QStringList({"exit"}));
    EXPECT_FALSE(Intake.AcceptsMessages);
    // With the window marked as hidden, a show request would normally be acted on, so its absence
    // from the log is due to the exit notice.
    Host.Shown = false;
    HandOver("http://127.0.0.1/late");
    SendMessage(Intake.Handle(), Intake.ShowOnTopMessage, 0, 0);
    SendMessage(Intake.Handle(), Intake.AddUrlsMessage, 0, 0);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Host.Log, QStringList({"exit", "links from main"})) << "the links list is still taken";
}

TEST_F(LinkIntakeTest, ACopiedLinkTheCatchDecisionWantsOpensAWindowAndOtherTextGoesToTheParser)
{
    Host.Settings.DownloadExtensions = "zip exe";
    // For a browser's link this option leads to a modal window, so it is switched on to prove that
    // copied links stay modeless regardless.
    Host.Settings.OpenCanceledURLsInBrowser = true; // a link from the clipboard never waits for its window
    struct TCase {
        QString Copied;
        QString Opened;     // the link of the window that opened, empty: none
        QString ParserText; // what went to the link-list parser, empty: nothing
        QString LastURL;
    };
    // The rows depend on their order, because the intake keeps its last link between them: the
    // second row is ignored only since the first copied the same link. "two words", blank text and
    // the link in the shared window leave the last link alone, whereas a link the parser or the
    // explorer got replaces it. Text for the parser gets a "3" in front.
    const QList<TCase> cases = {
        {" http://127.0.0.1/a.zip \n", "http://127.0.0.1/a.zip", "", "http://127.0.0.1/a.zip"},
        {"http://127.0.0.1/a.zip", "", "", "http://127.0.0.1/a.zip"}, // the last link is ignored
        {"http://127.0.0.1/b.exe.download", "http://127.0.0.1/b.exe", "", "http://127.0.0.1/b.exe"},
        {"http://127.0.0.1/go?download=kv", "http://127.0.0.1/go?download=kv", "",
         "http://127.0.0.1/go?download=kv"},
        {"127.0.0.1/c.zip", "", "3127.0.0.1/c.zip", "127.0.0.1/c.zip"}, // no scheme: no link
        {"http://127.0.0.1/page.htm", "", "3http://127.0.0.1/page.htm", "http://127.0.0.1/page.htm"},
        {"two words", "", "3two words", "http://127.0.0.1/page.htm"},
        {"   ", "", "", "http://127.0.0.1/page.htm"},
        {"http://127.0.0.1/shared.zip", "", "", "http://127.0.0.1/page.htm"}, // the shared window shows it
        {"http://127.0.0.1/explorer.zip", "", "", "http://127.0.0.1/explorer.zip"}, // the explorer took it
    };
    Host.SharedShows = "http://127.0.0.1/shared.zip";
    Host.ExplorerTakes = "http://127.0.0.1/explorer.zip";
    for (const TCase& c : cases) {
        // Only the recordings are reset; the intake keeps its last link and its open windows from
        // row to row.
        Shown.clear();
        Host.Log.clear();
        Intake.ClipboardChanged(c.Copied);
        const std::string name = c.Copied.toStdString();
        // Has to be an ASSERT, because the checks below read the first element.
        ASSERT_EQ(Shown.size(), c.Opened.isEmpty() ? 0u : 1u) << name;
        if (!c.Opened.isEmpty()) {
            EXPECT_EQ(Shown[0].Request.URL, c.Opened) << name;
            EXPECT_TRUE(Shown[0].Request.NonModal) << name;
        }
        EXPECT_EQ(Host.Log, c.ParserText.isEmpty() ? QStringList() : QStringList{"clipboard " + c.ParserText})
            << name;
        EXPECT_EQ(Intake.LastClipboardURL, c.LastURL) << name;
        // The flag must be down again after each call, whichever way the text went, including the
        // rows that open nothing.
        EXPECT_FALSE(Intake.FromClipboard) << name;
    }
}

TEST_F(LinkIntakeTest, TheClipboardIsFollowedOnlyWhileMonitoringIsOn)
{
    Host.Settings.DownloadExtensions = "zip";
    Intake.SetClipboardMonitoring(true);
    QGuiApplication::clipboard()->setText("http://127.0.0.1/watched.zip");
    // The clipboard's change may be reported only once events are processed, so the test waits for
    // the window instead of checking at once.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !Shown.empty(); }, 5000));
    EXPECT_EQ(Shown[0].Request.URL, "http://127.0.0.1/watched.zip");

    Intake.SetClipboardMonitoring(false);
    QGuiApplication::clipboard()->setText("http://127.0.0.1/unwatched.zip");
    // There is no event to wait for when nothing should happen, so events run for 200 ms to give
    // an unwanted window time to appear. The link is new and has a listed extension, so neither
    // rule could be what holds it back.
    TestEnv::Spin(200);
    EXPECT_EQ(Shown.size(), 1u);
}

// A link that another program puts on the X clipboard reaches the intake. The test runs itself again on a
// display of its own (Xvfb), where the clipboard is the X server's, and xclip owns the selection.
TEST_F(LinkIntakeTest, ALinkCopiedByAnotherProgramOnTheDisplayReachesTheIntake)
{
    // The variable separates the two runs. Without it this process prepares the display and starts
    // the second run; with it that run does the actual check and cannot start yet another one.
    if (qEnvironmentVariableIsEmpty("KV_XVFB_CHILD")) {
        // Takes the first display from 90 up that has no lock file: if 90 and 91 are in use, it is
        // 92.
        int display = 90;
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
            ++display;
        QProcess xvfb;
        xvfb.start("Xvfb",
                   {":" + QString::number(display), "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        // A started process does not mean a ready server. The child could fail to connect before
        // the socket file exists.
        ASSERT_TRUE(TestEnv::WaitUntil(
            [&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); }, 10000));
        QProcess child;
        ASSERT_TRUE(TestEnv::StartSelf(
            child, "LinkIntakeTest.ALinkCopiedByAnotherProgramOnTheDisplayReachesTheIntake",
            {{"KV_XVFB_CHILD", "1"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":" + QString::number(display)}},
            QProcess::MergedChannels));
        const bool finished = child.waitForFinished(60000);
        const QByteArray output = child.readAll();
        // The server is stopped before the checks, since a failed ASSERT leaves the function at
        // once.
        xvfb.terminate();
        xvfb.waitForFinished(5000);
        ASSERT_TRUE(finished);
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        // The exit code alone is not enough: a run whose filter matches no test can end with 0
        // too, for instance after the test is renamed here but not in the string above.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    // On another platform plugin the clipboard might stay inside this process, and xclip's text
    // would never arrive.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Host.Settings.DownloadExtensions = "zip";
    Intake.SetClipboardMonitoring(true);
    QProcess xclip;
    // With "-quiet" xclip stays in the foreground, so this process object keeps hold of the
    // selection's owner and can end it later.
    xclip.start("xclip", {"-quiet", "-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write("http://127.0.0.1/copied-elsewhere.zip");
    // xclip reads its input to the end before it offers the text, so without closing the channel
    // the link would never be copied.
    xclip.closeWriteChannel();
    // The outcome is kept and checked only after xclip has been stopped, so that a failure does
    // not skip the stopping.
    const bool seen = TestEnv::WaitUntil([&] { return !Shown.empty(); }, 15000);
    xclip.kill();
    xclip.waitForFinished(5000);
    ASSERT_TRUE(seen);
    EXPECT_EQ(Shown[0].Request.URL, "http://127.0.0.1/copied-elsewhere.zip");
}

TEST_F(LinkIntakeTest, EachHotKeyRunsItsAction)
{
    // Nine ids are sent but seven actions are expected, so two of the ids must pass without
    // leaving a line.
    for (int id = 0; id <= 8; ++id)
        Intake.HotKeyMessage(id);
    EXPECT_EQ(Host.Log, QStringList({"show", "temporary start/stop", "speed mode 0", "speed mode 1",
                                     "speed mode 2", "speed mode 3", "speed mode 4"}));
}
