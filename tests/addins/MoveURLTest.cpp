// The automation object and the browser's download hook of the KVIE module, created through their
// registrations as any client does, against the real program downloading from nginx.
#include "AddinFixture.h"
#include "addins/common/AddinClasses.h"
#include "core/URLsList.h"
#include "platform/Registry.h"

using namespace AddinTest;

namespace {

// Drives the KVIE module through its registrations: the automation object, whose dispatch id 1
// passes one link and id 2 a list, and the download hook, which is given a moniker. TFakeMoniker
// supplies the hook's link as its display name. The first test points ExeFile at a recorder to
// compare arguments and the link file, while the others let the real program take the links and
// watch its downloads and log. ExeFile and the played system version outlive a test, so TearDown
// puts the one back and removes the other.
class TFakeMoniker : public TComObject<IMoniker> {
public:
    QString Name;
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, QString* name) override
    {
        *name = Name;
        return S_OK;
    }
};

class MoveURLTest : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ASSERT_EQ(CallModule("KVIE", "DllRegisterServer"), S_OK);
        // Kept before a test can overwrite it, because TearDown needs the real program's path.
        ProgramFile = Store().ReadSetting("ExeFile", true);
        ASSERT_EQ(CoCreateInstance(CLSIDFromProgID("KVIE.MoveURL"), nullptr, IDispatch::IID, Mover.PutVoid()),
                  S_OK);
    }
    void TearDown() override
    {
        Store().WriteSetting("ExeFile", ProgramFile, true);
        qunsetenv("KV_WINDOWS_MAJOR");
    }
    // Passes the link or the list first and the referer second, and asks for no result value.
    HRESULT Call(qint32 dispId, const QVariant& first, const QString& referer)
    {
        TDispParams params{{first, referer}};
        return Mover->Invoke(dispId, params, nullptr);
    }

    QString ProgramFile;
    ComPtr<IDispatch> Mover;
};

} // namespace

TEST_F(MoveURLTest, DispatchIdOneHandsOneLinkAndTwoAListThroughTheCommandLine)
{
    const QString recorder = RecordingProgram(QDir::tempPath());
    Store().WriteSetting("ExeFile", recorder, true);
    EXPECT_EQ(Call(1, "http://localhost:9/a.zip", "http://localhost:9/page"), S_OK);
    EXPECT_EQ(RecordedArguments(recorder),
              (QStringList{"-addurl",
                           "<url>http://localhost:9/a.zip</url><referer>http://localhost:9/page</referer>"}));

    // A file left from an earlier run would spoil the check that an incomplete list writes none.
    QFile::remove(URLsListPath());
    // A list alternates link and comment. One entry makes no pair, so nothing is written, yet the
    // call succeeds.
    EXPECT_EQ(Call(2, QVariantList{"http://localhost:9/one.zip"}, "r"), S_OK);
    EXPECT_FALSE(QFile::exists(URLsListPath())) << "no complete pair";
    // Five entries give two pairs: the fifth has no comment and is left out of the file. The
    // comment "First <b>" loses its angle brackets and is written as "First b".
    const QVariantList links = {"http://localhost:9/a.zip", "First <b>", "http://localhost:9/b.zip", "Second",
                                "http://localhost:9/odd.zip"};
    EXPECT_EQ(Call(2, links, "http://localhost:9/page"), S_OK);
    EXPECT_EQ(RecordedArguments(recorder), QStringList{"-addurls"});
    EXPECT_EQ(TestEnv::ReadFile(URLsListPath()),
              QByteArray("<?xml version=\"1.0\"?>\r\n<URLsList>\r\n"
                         " <URL>\r\n   <HREF>http://localhost:9/a.zip</HREF>\r\n"
                         "   <COMMENT>First b</COMMENT>\r\n </URL>\r\n"
                         " <URL>\r\n   <HREF>http://localhost:9/b.zip</HREF>\r\n"
                         "   <COMMENT>Second</COMMENT>\r\n </URL>\r\n"
                         " <URLREFERER>http://localhost:9/page</URLREFERER>\r\n"
                         "</URLsList>\r\n"));
    // One argument is too few for id 1, and id 3 fails too.
    TDispParams wrong{{QString()}};
    EXPECT_TRUE(FAILED(Mover->Invoke(1, wrong, nullptr)));
    EXPECT_TRUE(FAILED(Mover->Invoke(3, wrong, nullptr)));
}

TEST_F(MoveURLTest, TheRunningProgramDownloadsALinkAndOpensAList)
{
    const QByteArray data(200000, 'm');
    EXPECT_EQ(Call(1, Serve("moved.zip", data), Web->Url("page.htm")), S_OK);
    EXPECT_FALSE(Downloaded("moved.zip", data).isEmpty()) << "through a second start" << Log.toStdString();

    // Version 5 sends the list by message to the program already running, where the link before it
    // went through a second start.
    qputenv("KV_WINDOWS_MAJOR", "5");
    // Only log text written after this point counts, so an earlier caught-links window cannot
    // satisfy the wait.
    const qsizetype mark = Log.size();
    EXPECT_EQ(
        Call(2, QVariantList{Web->Url("l1.zip"), "one", Web->Url("l2.zip"), "two"}, Web->Url("page.htm")),
        S_OK);
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return Log.indexOf("caught-links window", mark) >= 0; }, 10000))
        << Log.mid(mark).toStdString();
    EXPECT_TRUE(TestEnv::WaitUntil([] { return !QFile::exists(URLsListPath()); }, 10000))
        << "read and removed";
}

TEST_F(MoveURLTest, TheDownloadHookHandsTheBrowsersDownloadOverOrLetsTheBrowserKeepIt)
{
    qputenv("KV_WINDOWS_MAJOR", "5");
    ComPtr<IDownloadManager> hook;
    ASSERT_EQ(CoCreateInstance(KVIE::CLSID_IEDownloadManager, nullptr, IDownloadManager::IID, hook.PutVoid()),
              S_OK);
    auto* moniker = new TFakeMoniker;
    // Keeps the moniker alive through both Download calls, while the raw pointer gives access to
    // Name.
    ComPtr<IMoniker> held(moniker);
    const QByteArray data(5000, 'h');
    moniker->Name = Serve("hooked.zip", data);
    EXPECT_EQ(hook->Download(moniker, nullptr, 0, 0, nullptr, QString(), QString(), 0), S_OK);
    EXPECT_FALSE(Downloaded("hooked.zip", data).isEmpty()) << Log.toStdString();
    // The hook gives no referer (the program puts the site's root in its place).
    const QStringList requests = Requests().filter("/hooked.zip|");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_FALSE(requests.first().contains("page.htm"));

    qputenv("KV_WINDOWS_MAJOR", "10");
    // No program can be started from this path, so the hook has to report failure, and that leaves
    // the download with the browser.
    Store().WriteSetting("ExeFile", QDir::tempPath() + "/missing", true);
    EXPECT_EQ(hook->Download(moniker, nullptr, 0, 0, nullptr, QString(), QString(), 0), E_FAIL)
        << "the browser downloads it itself";

    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\Microsoft\\Internet Explorer", true));
    user.WriteString("DownloadUI", "{another program's hook}");
    Store().WriteSetting("AdvancedIEInt", "1", true);
    hook.Reset();
    EXPECT_EQ(CallModule("KVIE", "DllUnregisterServer"), S_OK);
    EXPECT_FALSE(user.ValueExists("DownloadUI"));
    // Whatever is not "1" counts as off, so a removed value passes as well as a "0".
    EXPECT_FALSE(Store().ReadSetting("AdvancedIEInt", true) == "1");
    // A null class id shows that the name no longer leads to the module.
    EXPECT_TRUE(CLSIDFromProgID("KVIE.MoveURL").isNull());
}
