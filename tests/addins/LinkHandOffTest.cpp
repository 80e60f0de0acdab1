// The senders' side of the link hand-off against a program played in this process: its application
// window, a main window that records what it is sent, and a recording program starter.
#include <QDir>
#include <gtest/gtest.h>

#include "addins/common/LinkHandOff.h"
#include "core/Reg3rk.h"
#include "core/URLsList.h"
#include "core/XMLFunc.h"
#include "platform/HandOffSystem.h"
#include "platform/NamedMutex.h"
#include "support/TestEnv.h"

namespace {

// Checks which way a link or a list takes to the program: a window message to a running one, or a
// start of the program file with arguments. TFakeProgram plays the running side and publishes its
// window in the ApplicationHandle setting. The fixture replaces StartProgram and Sleep, so nothing
// is launched and the polls cost no time; the tests then compare Received, Started and Slept. Both
// sides share this one store, so SetUp resets the values, and the system version is played through
// an environment variable that TearDown removes.
T3RKRegistry& Store()
{
    static T3RKRegistry store("Kelvane");
    return store;
}

// The running program as the add-ins see it.
class TFakeProgram {
public:
    // The answer is what the main window returns for a link message: 0 takes the link, LinkRefused
    // turns it down.
    explicit TFakeProgram(qint64 answer = 0)
        : Application("TApplication", "Kelvane"), Main("TMainForm", "Kelvane", Application.Handle())
    {
        Main.SetWindowProc([this, answer](quint32 message, qint64, qint64) -> qint64 {
            if (message == RegisterWindowMessage("KVAddUrlMessage")) {
                // The message carries no link itself. The sender leaves it in two settings first,
                // and they are read here while the send is still going on.
                Received << Store().ReadSetting("AddingURL", true) + " " +
                                Store().ReadSetting("AddingURLOptions", true);
                // Has to be read inside the send, because the sender puts the old time-out back
                // afterwards.
                LockDuringSend = ForegroundLockTimeout();
                return answer;
            }
            if (message == RegisterWindowMessage("KVAddUrlsMessage"))
                Received << "list";
            return 0;
        });
        // Makes this object the one that senders find; a second TFakeProgram takes the place of
        // the first.
        Store().WriteSetting("ApplicationHandle", QString::number(Main.Handle()), true);
    }
    // Must stay declared before Main, which is built with this window's handle.
    TMessageWindow Application;
    TMessageWindow Main;
    QStringList Received;
    // Starts at 1, so a 0 can only come from a message that arrived while the time-out was lifted.
    quint32 LockDuringSend = 1;
};

class LinkHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exe = QDir::tempPath() + "/kelvane-exe";
        ASSERT_TRUE(TestEnv::WriteFile(Exe, "#!/bin/sh\n"));
        Store().WriteSettings({{"ExeFile", Exe},
                               {"ApplicationHandle", "0"},
                               {"AddingURL", ""},
                               {"AddingURLOptions", ""},
                               {"OpenCanceledURLsInBrowser", "0"}},
                              true);
        SetForegroundLockTimeout(5000);
        HandOff.StartProgram = [this](const QString& program, const QStringList& arguments) {
            // The temporary path is shortened to "exe", so the expected text does not depend on
            // the machine.
            Started << (QStringList{program == Exe ? "exe" : program} + arguments).join(' ');
            return true;
        };
        // Returns at once. OnSleep gets the number of sleeps including this one, so the first poll
        // is 1.
        HandOff.Sleep = [this](int ms) {
            Slept << ms;
            if (OnSleep)
                OnSleep(int(Slept.size()));
        };
    }
    void TearDown() override { qunsetenv("KV_WINDOWS_MAJOR"); }

    static void UseMajor(int major) { qputenv("KV_WINDOWS_MAJOR", QByteArray::number(major)); }

    QString Exe;
    TLinkHandOff HandOff;
    QStringList Started;
    QList<int> Slept;
    std::function<void(int)> OnSleep;
};

const QString Url = "http://127.0.0.1:9/file.zip";
const QString Ref = "http://127.0.0.1:9/page.htm";
const QString Text = "<url>" + Url + "</url><referer>" + Ref + "</referer>";

} // namespace

TEST(HandOffTextTest, HoldsOnlyItsFourElementsAndNoValueCanPlantAnother)
{
    EXPECT_EQ(HandOffText(Url, Ref, ""), Text) << "no cookies element without cookies";
    EXPECT_EQ(HandOffText(Url, "", "a=1; b=2"),
              "<url>" + Url + "</url><referer></referer><cookies>a=1; b=2</cookies>");
    EXPECT_EQ(HandOffText(Url, Ref, "", "notes"), Text + "<description>notes</description>");
    // Angle brackets are dropped from values while the rest stays: "</url><savepath>" turns into
    // "/urlsavepath", which is plain text and opens no element.
    const QString planted =
        HandOffText("http://x/</url><savepath>/etc</savepath><url>", "r<hidden>1</hidden>", "");
    EXPECT_EQ(planted, "<url>http://x//urlsavepath/etc/savepathurl</url><referer>rhidden1/hidden</referer>");
    EXPECT_EQ(XmlTagValue(planted, "savepath"), "");
    EXPECT_EQ(XmlTagValue(planted, "hidden"), "");
}

TEST_F(LinkHandOffTest, EachSenderTakesItsRoadByTheSystemVersion)
{
    struct TCase {
        int Major;
        QString HelperRoad, AutomationRoad, PluginRoad;
    };
    const QString message = "-addurl " + Text;
    const QString commandLine = "exe -addurl " + Text;
    // A received entry is AddingURL, a blank and AddingURLOptions. The helper puts "-addurl" in
    // the first and the tagged text in the second; the plug-in puts the bare link in the first and
    // nothing in the second, hence the blank at the end. Entries beginning with "exe" come from
    // StartProgram.
    const QList<TCase> cases = {
        {10, message, commandLine, Url + " "},
        {6, commandLine, commandLine, "exe " + Url},
        {5, message, message, Url + " "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Major);
        UseMajor(c.Major);
        TFakeProgram program;
        const auto road = [&](const std::function<bool()>& pass) {
            // Emptied before the pass, so a message cannot be credited with values left by the
            // previous sender.
            Store().WriteSettings({{"AddingURL", ""}, {"AddingURLOptions", ""}}, true);
            program.Received.clear();
            Started.clear();
            EXPECT_TRUE(pass());
            EXPECT_EQ(ForegroundLockTimeout(), 5000u) << "the lock time-out is put back";
            return program.Received.isEmpty() ? Started.join('|') : program.Received.join('|');
        };
        EXPECT_EQ(road([&] { return HandOff.PassFromHelper(Url, Ref, ""); }), c.HelperRoad);
        EXPECT_EQ(road([&] { return HandOff.PassFromAutomation(Url, Ref, ""); }), c.AutomationRoad);
        EXPECT_EQ(road([&] { return HandOff.PassFromPlugin(Url); }), c.PluginRoad);
        // Received holds only the plug-in's pass by now, so for version 6, where that pass is a
        // program start, there is nothing to check.
        if (!program.Received.isEmpty()) {
            EXPECT_EQ(program.LockDuringSend, 0u) << "the program may come to the front";
        }
    }
}

TEST_F(LinkHandOffTest, ARefusalAStaleHandleAndAMissingProgramAreNotTaken)
{
    UseMajor(10);
    {
        TFakeProgram refusing(TLinkHandOff::LinkRefused);
        EXPECT_FALSE(HandOff.PassFromHelper(Url, Ref, "")) << "302: the browser downloads it";
        EXPECT_EQ(refusing.Received.size(), 1);
        // The refusing program is still alive, but the newer one has overwritten the handle and
        // gets the link.
        TFakeProgram taking(0);
        EXPECT_TRUE(HandOff.PassFromHelper(Url, Ref, ""));
    }
    // The program died without clearing its handle: the send fails and the command line takes over.
    TMessageWindow application("TApplication", "Kelvane");
    Store().WriteSetting("ApplicationHandle", "987654321", true);
    EXPECT_TRUE(HandOff.PassFromHelper(Url, Ref, ""));
    EXPECT_EQ(Started, QStringList{"exe -addurl " + Text});
    Store().WriteSetting("ApplicationHandle", "not a number", true);
    Started.clear();
    UseMajor(4);
    EXPECT_TRUE(HandOff.PassFromAutomation(Url, Ref, ""));
    EXPECT_EQ(Started, QStringList{"exe -addurl " + Text});

    // The replaced StartProgram would report success for any path, so these refusals come from the
    // hand-off's own look at the file.
    Store().WriteSetting("ExeFile", QDir::tempPath() + "/no-such-program", true);
    EXPECT_FALSE(HandOff.PassFromHelper(Url, Ref, ""));
    EXPECT_FALSE(HandOff.PassFromAutomation(Url, Ref, ""));
    EXPECT_FALSE(HandOff.PassFromPlugin(Url));
    Store().WriteSetting("ExeFile", Exe, true);
    // The program file is valid again, so it is the leading dash that gets this text refused.
    EXPECT_FALSE(HandOff.PassFromPlugin("-uninstall")) << "a URL is never taken for an option";
}

TEST_F(LinkHandOffTest, StartAndWaitPollsTheMutexAtMost301Times)
{
    UseMajor(10);
    // With this setting on, the program is started without the link and the link follows by
    // message, since only a message can bring a refusal back.
    Store().WriteSetting("OpenCanceledURLsInBrowser", "1", true);
    EXPECT_FALSE(HandOff.PassFromHelper(Url, Ref, "")) << "nobody ever answers";
    EXPECT_EQ(Started, QStringList{"exe"}) << "started bare";
    // 301 sleeps of 300 ms make about 90 seconds before the sender gives up.
    EXPECT_EQ(Slept.size(), 301);
    EXPECT_TRUE(std::all_of(Slept.cbegin(), Slept.cend(), [](int ms) { return ms == 300; }));
    EXPECT_FALSE(TNamedMutex::Exists("KelvaneAddNewUrl")) << "each poll closes its handle";

    // The program accepts links from the third poll on and refuses this one in its window.
    Slept.clear();
    std::unique_ptr<TFakeProgram> program;
    TNamedMutex accepting;
    // Refers to locals of this test, so no hand-off may run once the test body has ended.
    OnSleep = [&](int poll) {
        if (poll == 3) {
            // The window and the mutex both exist when the third sleep returns. The next look
            // finds them and sends the link, so the count stays at 3.
            program = std::make_unique<TFakeProgram>(TLinkHandOff::LinkRefused);
            accepting.Create("KelvaneAddNewUrl", true);
        }
    };
    EXPECT_FALSE(HandOff.PassFromHelper(Url, Ref, ""));
    EXPECT_EQ(Slept.size(), 3);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->Received, QStringList{"-addurl " + Text}) << "the link arrives by message";
    EXPECT_EQ(ForegroundLockTimeout(), 5000u);
}

TEST_F(LinkHandOffTest, AListGoesThroughTheLinkFileAndItsMessage)
{
    UseMajor(5);
    TFakeProgram program;
    TURLsList list;
    list.Links = {{"http://127.0.0.1:9/a.zip", "A"}, {"http://127.0.0.1:9/b.zip", "B"}};
    list.Referer = Ref;
    EXPECT_TRUE(HandOff.PassListFromAutomation(list));
    // The message may arrive after the call has returned, so it is waited for.
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return program.Received == QStringList{"list"}; }, 5000));
    EXPECT_EQ(TestEnv::ReadFile(URLsListPath()), URLsListBytes(list));
    UseMajor(10);
    EXPECT_TRUE(HandOff.PassListFromAutomation(list));
    // The command line names no links; the program has to fetch them from the link file.
    EXPECT_EQ(Started, QStringList{"exe -addurls"});
}
