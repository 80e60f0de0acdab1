/*
 * Follows a link from the places it can enter the program (OpenLink, a drop on the tree, a part
 * file, the main window's intake) to the form that shows it, and from there to a record in the
 * download list. The base fixture supplies the host, options, list and proxies; the class here
 * adds the window manager and records its balloons. Free functions such as TreeLinkDrop take no
 * manager as an argument, so the manager must exist before they are called. One test runs a real
 * transfer between local servers; the others look at forms, records and messages.
 */
#include "FileInfoFixture.h"

#include "core/LinkDropTarget.h"
#include "dialogs/download/AddDownloadWindows.h"
#include "dialogs/download/FileInfoAddWindow.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/LinkParameters.h"
#include "peers/NginxPeer.h"

#include "core/ExtFunc.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The manager is built after the base set-up because it takes the host, and released before the
// base tear-down so that it never outlives what it works on.
class AddDownloadWindowsTest : public FileInfoFixture {
protected:
    void SetUp() override
    {
        FileInfoFixture::SetUp();
        Windows = std::make_unique<TAddDownloadWindows>(&Host);
        // Stands in for the real balloon and keeps "title: text", so a test can compare both parts
        // at once.
        Windows->Balloon = [this](const QString& title, const QString& text, int, int) {
            Balloons.append(title + ": " + text);
        };
    }
    void TearDown() override
    {
        Windows.reset();
        FileInfoFixture::TearDown();
    }
    // Gives null when no window shows the address, which the tests use to prove that none was
    // opened.
    TFileInfoForm* Shown(const QString& url) const { return Windows->FindAddWindowForUrl(url); }

    std::unique_ptr<TAddDownloadWindows> Windows;
    QStringList Balloons;
};

} // namespace

TEST_F(AddDownloadWindowsTest, LinksFromOutsideOpenCascadedWindowsWithTheirTaggedOptions)
{
    // Constructing the manager also makes it the one that the global accessor returns.
    EXPECT_EQ(AddDownloadWindows(), Windows.get());
    const QString first = "http://127.0.0.1:9/one.zip";
    const QString second = "http://127.0.0.1:9/two.zip";
    Windows->OpenLink(first, "<referer>http://page.test/</referer><description>from the page</description>");
    Windows->OpenLink(second, {});
    TFileInfoForm* one = Shown(first);
    TFileInfoForm* two = Shown(second);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_NE(one, Windows->SharedForm());
    EXPECT_EQ(one->RefererEdit->text(), "http://page.test/");
    EXPECT_EQ(one->CommentEdit->toPlainText(), "from the page");
    // The second window is placed 30 pixels to the right of and below the first, so it does not
    // cover it entirely.
    EXPECT_EQ(two->pos() - one->pos(), QPoint(30, 30));

    // Mirrors that arrive for a shown link join its window; a balloon tells how many.
    EXPECT_TRUE(AddMirrorsFromParams(first, "<mirror1>http://127.0.0.2:9/one.zip</mirror1>"));
    EXPECT_EQ(one->MirrorText(), "http://127.0.0.2:9/one.zip");
    ASSERT_EQ(Balloons.size(), 1);
    EXPECT_EQ(Balloons[0], T(4, 14310) + ": " + FormatMessageText(T(4, 14311), first, "1"));
    // Options without any mirror tag are not taken, even though a window shows the link.
    EXPECT_FALSE(AddMirrorsFromParams(first, "<referer>x</referer>"));

    // A link no window shows: the download named by "did" takes the mirrors, once.
    TAddDownloadParameters listed;
    listed.URL = "http://127.0.0.1:9/listed.zip";
    listed.SaveDir = Options.DefaultSaveFolder;
    // Added paused, so the record only has to exist as a target for mirrors.
    listed.AddPaused = true;
    List->AddDownload(listed);
    TDownloadFileData* record = List->At(0);
    const QString params =
        QString("<did>%1</did><mirror1>http://127.0.0.5:9/listed.zip</mirror1>").arg(record->ID);
    EXPECT_TRUE(AddMirrorsFromParams(listed.URL, params));
    // The same mirror again is still accepted as handled, but it is not counted: the third balloon
    // uses the text without a number, where the second one reported "1".
    EXPECT_TRUE(AddMirrorsFromParams(listed.URL, params));
    ASSERT_EQ(Balloons.size(), 3);
    EXPECT_EQ(Balloons[1],
              T(4, 14310) + ": " + FormatMessageText(T(4, 14311), record->GetDisplayName(), "1"));
    EXPECT_EQ(Balloons[2], T(4, 14310) + ": " + FormatMessageText(T(4, 14312), record->GetDisplayName()));
    // No record has the ID 999 and no window shows the link, so the mirror has nowhere to go and
    // the call returns false.
    EXPECT_FALSE(AddMirrorsFromParams(listed.URL, "<did>999</did><mirror1>http://127.0.0.5:9/x</mirror1>"));

    // A window closed by its apply is taken again for the next link.
    one->LaterSpeedButton->click();
    // Two records: the listed one from above and the first link, which the click has just applied.
    EXPECT_EQ(List->Count(), 2);
    Windows->OpenLink("http://127.0.0.1:9/three.zip", {});
    // The same pointer as before shows that the closed form was reused and no new one was made.
    EXPECT_EQ(Shown("http://127.0.0.1:9/three.zip"), one);
}

TEST_F(AddDownloadWindowsTest, SilentLinksAreAddedStartedOrPausedAsTheirTagsSay)
{
    Options.IShowAddDialog = false;
    // A start tag of 0 adds the download paused; with the dialog switched off no window appears on
    // the way.
    Windows->OpenLink("http://127.0.0.1:9/paused.bin", "<start>0</start>");
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->State, dsPaused);
    EXPECT_EQ(Shown("http://127.0.0.1:9/paused.bin"), nullptr);
    // Hidden wins over the settings: added without the window even when it is to be shown.
    Options.IShowAddDialog = true;
    Windows->OpenLink("http://127.0.0.1:9/hidden.bin", "<hidden>1</hidden><start>0</start>");
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->At(1)->URL, "http://127.0.0.1:9/hidden.bin");
    EXPECT_TRUE(Fake.Messages.isEmpty());
}

TEST_F(AddDownloadWindowsTest, DropsOnTheTreeAndPartFilesReachTheWindow)
{
    TDragDropInfo link;
    link.URL = "http://127.0.0.1:9/dropped.zip";
    // The flag says that the drop landed on the tree, and 22 is the ID of the node under it. That
    // node then supplies both the category and the folder to save to.
    TreeLinkDrop(link, true, 22);
    TFileInfoForm* form = Shown(link.URL);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->CategoryComboBoxEx->currentData().toInt(), 22);
    EXPECT_EQ(form->SaveToComboBox->currentText(), Nodes->FindNode(22)->SaveTo);
    // Text and links outside the tree are not links for it.
    link.URL = "http://127.0.0.1:9/text.zip";
    link.Kind = TDragDropInfo::Text;
    TreeLinkDrop(link, true, 22);
    // The kind is set back to a link, so only the tree flag can be the reason for the refusal this
    // time.
    link.Kind = TDragDropInfo::Link;
    TreeLinkDrop(link, false, 22);
    EXPECT_EQ(Shown(link.URL), nullptr);

    // A part file handed to the program opens a window for the link kept at its end.
    QDir().mkpath(Root + "parts");
    const QString part = Root + "parts/movie.avi.KVF";
    const QString url = "http://127.0.0.1:9/movie.avi";
    // Builds the layout of a part file: 1000 bytes of data, then a tail of 256 bytes with the
    // marker, the address and zeros. The marker takes 6 bytes and the address 28, so 222 zeros
    // fill the tail up to a total of 1256.
    QByteArray bytes(1000, 'x');
    bytes += "UURRLL" + url.toUtf8();
    bytes.append(1000 + 256 - bytes.size(), '\0');
    ASSERT_TRUE(TestEnv::WriteFile(part, bytes));
    EXPECT_EQ(ReadPartFileURL(part), url);
    EXPECT_TRUE(ImportPartFile(part));
    form = Shown(url);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->NameEdit->text(), "movie.avi");
    EXPECT_EQ(form->SaveToComboBox->currentText(), Root + "parts/");
    EXPECT_EQ(form->PartialFilePath, part);
    // At 300 bytes this file is longer than the tail, so it is refused for lacking the marker and
    // not for being too short.
    ASSERT_TRUE(TestEnv::WriteFile(Root + "parts/plain.bin", QByteArray(300, 'y')));
    EXPECT_TRUE(ReadPartFileURL(Root + "parts/plain.bin").isEmpty());
    EXPECT_FALSE(ImportPartFile(Root + "parts/plain.bin"));
}

// The whole road: a link opens the window, the proxy is chosen by its ID, Start downloads the file
// through tinyproxy from nginx.
TEST_F(AddDownloadWindowsTest, StartDownloadsFromNginxThroughTheChosenProxy)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Root + "nginx"));
    const QString source = nginx.Root + "/payload.bin";
    // 3 << 20 is 3,145,728 bytes, or 3 MiB.
    ASSERT_TRUE(Peers::WritePayloadFile(source, 3 << 20));
    QDir().mkpath(Root + "tp");
    Peers::TTinyproxy proxy;
    // nginx has to be running first, because the proxy is started with its port.
    ASSERT_TRUE(proxy.Start(Root + "tp", nginx.Port));
    // Read before Add, since the same number goes into the proxy's line and is later expected in
    // the record.
    const int proxyID = Proxies->NextID;
    Proxies->Add(TProxyList::MakeLine(proxyID, "127.0.0.1", proxy.Port, {}, {}, 0, 1, 0));
    ASSERT_TRUE(Proxies->Save());

    const QString url = nginx.Url("payload.bin");
    Windows->OpenLink(url, {});
    TFileInfoForm* form = Shown(url);
    ASSERT_TRUE(form);
    ClickWidget(form->AdditionalLabel);
    ASSERT_TRUE(form->IsLowerPartOpen());
    form->AdditionalPageControl->setCurrentWidget(form->MoreTabSheet);
    QComboBox* proxies = form->ProxyServerComboBox;
    // The list has three entries, and the proxy added above is the last of them, at index 2.
    ASSERT_EQ(proxies->count(), 3);
    proxies->setCurrentIndex(2);
    EXPECT_EQ(proxies->currentText(), Proxies->GetDisplayText(proxyID));
    Screenshot("FileInfoForm-proxy", form);
    form->StartSpeedButton->click();
    ASSERT_EQ(List->Count(), 1);
    TDownloadFileData* record = List->At(0);
    EXPECT_EQ(record->ProxyID, proxyID);
    const QString target = Options.DefaultSaveFolder + "payload.bin";
    // Complete once the part file became the target.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return record->State == dsError || (record->State == dsComplete && QFile::exists(target)); },
        40000));
    // The wait also ends on an error state, so a failed download is reported here at once and does
    // not use up the 40 seconds.
    ASSERT_EQ(record->State, dsComplete);
    EXPECT_EQ(TestEnv::FileHash(target), TestEnv::FileHash(source));
    // Equal hashes alone would also pass for a direct download. The full address in the proxy's
    // log, the form in which clients ask an HTTP proxy, proves the route.
    EXPECT_TRUE(TestEnv::ReadFile(Root + "tp/tinyproxy.log").contains("GET " + url.toUtf8()));
}

// The main window's link intake opens the windows: the options of a link wait in the settings for the
// window it makes.
TEST_F(AddDownloadWindowsTest, TheIntakeRoadOpensWindowsFromItsFactory)
{
    const TAddDownloadWindowFactory factory = FileInfoAddWindowFactory(&Host);
    std::vector<std::unique_ptr<IAddDownloadWindow>> made;
    // Replaces the way OpenLink opens a window. The vector owns what the factory makes, so the
    // window is still alive after the lambda returns.
    Windows->Road = [&](const TAddDownloadRequest& request) {
        made.push_back(factory(nullptr));
        return made.back()->ShowDownloadInfo(request);
    };
    const QString url = "http://127.0.0.1:9/road.bin";
    Windows->OpenLink(url, "<description>through the intake</description>");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->IsVisible());
    EXPECT_EQ(made[0]->ShownURL(), url);
    TFileInfoForm* form = Shown(url);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->CommentEdit->toPlainText(), "through the intake");
    // The stored options must be gone once the window has read them, or the next link would
    // inherit this description.
    EXPECT_TRUE(Options.Registry->ReadSetting("AddingURLOptions").isEmpty());
    made[0]->Close();
    EXPECT_FALSE(made[0]->IsVisible());
    EXPECT_EQ(List->Count(), 0);
}

// The intake lets a hidden window go; one whose apply is still asking a question goes only afterwards.
TEST_F(AddDownloadWindowsTest, AWindowLetGoDuringItsApplyIsFreedAfterIt)
{
    // A main window that runs a callback while a question with a check box is being asked, that
    // is, in the middle of the form's apply.
    struct TLettingGo : TFakeMainWindow {
        std::function<void()> During;
        int ShowMessageDialog(const TMessageDialog& message) override
        {
            if (message.CheckBox)
                During();
            return TFakeMainWindow::ShowMessageDialog(message);
        }
    } asking;
    asking.Temp = Fake.Temp;
    asking.MessageAnswers = {mrYes};
    // Puts this main window in place of the fixture's for the rest of the test. It is declared
    // after the object it points to, so it is undone first.
    TServiceScope scope(TServiceHost{.MainWindow = &asking, .Proxies = Proxies.get()});
    auto window = FileInfoAddWindowFactory(&Host)(nullptr);
    TAddDownloadRequest request;
    request.URL = "http://127.0.0.1:9/go.bin";
    window->ShowDownloadInfo(request);
    // QPointer becomes null by itself when the form is deleted, which lets the test observe the
    // moment.
    QPointer<TFileInfoForm> form = static_cast<TFileInfoAddWindow*>(window.get())->Form();
    form->SaveToComboBox->setEditText(Root + "asked/");
    // Drops the owner from inside the form's own click handler. Deleting the form right there
    // would pull it away from code that is still running.
    asking.During = [&] { window.reset(); };
    form->LaterSpeedButton->click();
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->SaveDir, Root + "asked/");
    EXPECT_TRUE(form);
    // Deferred deletes normally wait for the event loop. Sending them by hand carries out the
    // pending one now, so the form is gone on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}
