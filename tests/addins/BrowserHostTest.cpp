// The host program the browser starts for the extension, run as the browser runs it (native-messaging
// frames on its standard input and output, the extension's origin as its argument), against a program
// played in this process.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstring>

#include "AddinFixture.h"
#include "core/BrowserIntegrationSetup.h"

using namespace AddinTest;

namespace {

// The running program as the host sees it: its application window and a main window that records the
// links it is sent.
class TRecordingProgram {
public:
    // Application is declared before Main, so its handle exists by the time Main is built on it.
    TRecordingProgram()
        : Application("TApplication", "Kelvane"), Main("TMainForm", "Kelvane", Application.Handle())
    {
        // The message is only a signal. The link text lies in the store and is read on arrival,
        // before a later link can replace it.
        Main.SetWindowProc([this](quint32 message, qint64, qint64) -> qint64 {
            if (message == RegisterWindowMessage("KVAddUrlMessage"))
                Received << Store().ReadSetting("AddingURLOptions", true);
            return 0;
        });
        // Done last, when the window already has its procedure. The published handle is Main's,
        // since that is the window which records links.
        Store().WriteSetting("ApplicationHandle", QString::number(Main.Handle()), true);
    }
    TMessageWindow Application;
    TMessageWindow Main;
    // One entry for each add-link message, holding the complete tagged text.
    QStringList Received;
};

// Owns one host process and speaks its protocol: a four-byte length, then that many bytes of JSON,
// in both directions. Output that has arrived but not been used stays in Buffer between calls, and
// LastId ties an answer to its question.
class THostProcess {
public:
    // A failed start is not reported here; it shows up as empty answers or as a wait that fails.
    explicit THostProcess(const QStringList& arguments)
    {
        Process.start(qEnvironmentVariable("KV_BINARY_DIR") + "/kvbrowserhost", arguments);
        Process.waitForStarted(10000);
    }
    // A browser ends a host by closing its input, so that is tried first. The process is killed
    // only if it is still running after five seconds, and the last wait keeps QProcess from being
    // destroyed while its child runs.
    ~THostProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.closeWriteChannel();
            if (!Process.waitForFinished(5000))
                Process.kill();
            Process.waitForFinished(5000);
        }
    }
    // Takes the length apart from the body and writes it in the machine's own byte order, as
    // native messaging asks. A length of 300 goes out as 2C 01 00 00 on a little-endian machine.
    void SendRaw(const QByteArray& body, quint32 length)
    {
        QByteArray frame(sizeof length, '\0');
        std::memcpy(frame.data(), &length, sizeof length);
        Process.write(frame + body);
    }
    void Send(const QJsonObject& message)
    {
        const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        SendRaw(body, quint32(body.size()));
    }
    // The next answer; an empty object when none came.
    QJsonObject Answer()
    {
        TestEnv::WaitUntil(
            [&] {
                // Output may arrive in pieces or hold several frames at once, so it is collected
                // until the first frame is complete: a length of 20 needs 24 bytes.
                Buffer += Process.readAllStandardOutput();
                if (Buffer.size() < 4)
                    return false;
                quint32 length = 0;
                std::memcpy(&length, Buffer.constData(), 4);
                return Buffer.size() >= qsizetype(4 + length);
            },
            15000);
        // The wait ran out before even the length came.
        if (Buffer.size() < 4)
            return {};
        quint32 length = 0;
        std::memcpy(&length, Buffer.constData(), 4);
        const QJsonObject answer = QJsonDocument::fromJson(Buffer.mid(4, length)).object();
        // Removes this frame only; what follows it is the start of the next answer.
        Buffer.remove(0, 4 + length);
        return answer;
    }
    // Asks and waits, skipping the notices the host sends of its own accord.
    QJsonObject Ask(QJsonObject message)
    {
        // Numbers start at 1, so a notice without an id, which reads as 0, cannot be taken for the
        // answer.
        message.insert("id", ++LastId);
        Send(message);
        // Passes over at most twenty other messages. An empty answer returns at once, so a silent
        // host costs one 15-second wait and not twenty.
        for (int tries = 0; tries < 20; ++tries) {
            const QJsonObject answer = Answer();
            if (answer.isEmpty() || answer.value("id").toInt() == LastId)
                return answer;
        }
        return {};
    }
    QProcess Process;
    QByteArray Buffer;
    int LastId = 0;
};

const QStringList Chromium = {ExtensionIdentity::ChromiumOrigin};
// These addresses are only handed on as text; no server in these tests answers them.
const QString Zip = "http://127.0.0.1:9/files/a.zip";
const QString Page = "http://127.0.0.1:9/page.htm";

class BrowserHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exe = RecordingProgram(QDir::tempPath());
        // Written before each test, because the tests change some of these values and would
        // otherwise depend on their order. With this list a .zip address counts as a download and
        // an .htm page does not.
        Store().WriteSettings({{"ExeFile", Exe},
                               {"IEInt", "1"},
                               {"UseAltCtrlKeys", "1"},
                               {"DownloadExtensions", "ZIP EXE"},
                               {"IgnoreURLFromSitesIfNoPOST", ""},
                               {"IgnoringURL", ""},
                               {"OpenCanceledURLsInBrowser", "0"},
                               {"ai", "1"}},
                              true);
    }
    QString Exe;
};

} // namespace

TEST_F(BrowserHostTest, TheProgramsRulesDecideAndACaughtLinkArrivesWithRefererAndCookies)
{
    TRecordingProgram program;
    THostProcess host(Chromium);
    const QJsonObject caught = host.Ask(
        {{"type", "download"}, {"url", Zip}, {"referer", Page}, {"cookies", "s=1; t=2"}, {"alt", false}});
    EXPECT_EQ(caught.value("action").toString(), "catch");
    EXPECT_TRUE(caught.value("taken").toBool());
    // Compares the entire list, so a second hand-over or an extra field would fail as well.
    EXPECT_EQ(program.Received, QStringList{"<url>" + Zip + "</url><referer>" + Page +
                                            "</referer><cookies>s=1; t=2</cookies>"});

    struct TCase {
        const char* What;
        QString Url;
        QString IEInt;
        bool Alt;
        QString Action;
    };
    // Alt reverses the integration setting: with 0 a held Alt turns "pass" into "catch". The last
    // row shows that "on" is not treated as 0, since Alt does not reverse it.
    const QList<TCase> cases = {
        {"a page is the browser's", "http://127.0.0.1:9/other.htm", "1", false, "pass"},
        {"integration off", Zip, "0", false, "pass"},
        {"integration off, Alt held", Zip, "0", true, "catch"},
        {"a setting that is not a number switches everything off", Zip, "on", true, "pass"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The same host keeps running through the cases, so a change counts only if it looks at
        // the setting again for each message.
        Store().WriteSetting("IEInt", c.IEInt, true);
        const QJsonObject answer =
            host.Ask({{"type", "download"}, {"url", c.Url}, {"referer", Page}, {"alt", c.Alt}});
        EXPECT_EQ(answer.value("action").toString(), c.Action);
    }
    Store().WriteSetting("IEInt", "1", true);
    // The program sent this link back to the browser: it passes once, then is caught again.
    Store().WriteSetting("IgnoringURL", Zip, true);
    EXPECT_EQ(host.Ask({{"type", "download"}, {"url", Zip}}).value("action").toString(), "pass");
    // The host clears the entry when it lets the link pass, which is why the same question is
    // answered with "catch" next.
    EXPECT_EQ(Store().ReadSetting("IgnoringURL", true), "");
    EXPECT_EQ(host.Ask({{"type", "download"}, {"url", Zip}}).value("action").toString(), "catch");
}

TEST_F(BrowserHostTest, AnotherExtensionIsRefusedBeforeAnythingIsRead)
{
    TRecordingProgram program;
    // A foreign Chromium origin, Firefox's form with a foreign add-on id after the manifest path,
    // and no arguments at all.
    const QList<QStringList> strangers = {
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"},
        {"/home/u/.mozilla/native-messaging-hosts/kelvane.host.json", "other@example"},
        {},
    };
    for (const QStringList& arguments : strangers) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        THostProcess host(arguments);
        // Sent although a refusal is expected, so that a host which did act on it would leave a
        // trace in the output or in Received.
        host.Send({{"type", "download"}, {"url", Zip}, {"referer", Page}});
        // The host has to leave by itself: its input is still open here.
        ASSERT_TRUE(host.Process.waitForFinished(10000));
        EXPECT_EQ(host.Process.exitCode(), 2);
        EXPECT_TRUE(host.Process.readAllStandardOutput().isEmpty());
    }
    THostProcess firefox(
        {"/home/u/.mozilla/native-messaging-hosts/kelvane.host.json", ExtensionIdentity::FirefoxId});
    EXPECT_EQ(firefox.Ask({{"type", "download"}, {"url", Zip}, {"referer", Page}}).value("action").toString(),
              "catch");
    // Allows time for late window messages. The single entry expected belongs to the Firefox run,
    // so the three refused hosts handed over nothing.
    TestEnv::Spin(200);
    EXPECT_EQ(program.Received.size(), 1) << "only the program's own extension is heard";
}

TEST_F(BrowserHostTest, AnOversizedMessageEndsTheHostWithoutHandingAnythingOver)
{
    TRecordingProgram program;
    THostProcess host(Chromium);
    // Well-formed JSON with a valid link and a true length, so size is the only ground for
    // refusing it.
    const QByteArray huge = "{\"type\":\"download\",\"url\":\"" + Zip.toUtf8() + "\",\"x\":\"" +
                            QByteArray(2 * 1024 * 1024, 'a') + "\"}";
    host.SendRaw(huge, quint32(huge.size()));
    // The reason is sent before the host exits. It is read with Answer because this raw message
    // carries no id to match.
    EXPECT_EQ(host.Answer().value("error").toString(), "message too large");
    ASSERT_TRUE(host.Process.waitForFinished(10000));
    // Differs from the exit code 2 given for a foreign extension.
    EXPECT_EQ(host.Process.exitCode(), 3);
    TestEnv::Spin(200);
    EXPECT_TRUE(program.Received.isEmpty());
}

TEST_F(BrowserHostTest, AFieldTheHandOffCouldNotCarryUnchangedIsRefusedAndTheHostGoesOn)
{
    TRecordingProgram program;
    THostProcess host(Chromium);
    // Fields are handed over between tags, so an angle bracket inside one could close its tag and
    // open another: the first row would add a savepath. The rows cover all three message types,
    // and even an empty list is refused for its referer.
    const QList<QJsonObject> planted = {
        {{"type", "download"}, {"url", Zip}, {"referer", "http://x/</referer><savepath>/etc</savepath>"}},
        {{"type", "download"}, {"url", "http://127.0.0.1:9/</url>.zip"}, {"referer", Page}},
        {{"type", "download"}, {"url", Zip}, {"referer", Page}, {"cookies", "a=<b>"}},
        {{"type", "link"}, {"url", "http://x/<a>.zip"}, {"referer", Page}},
        {{"type", "links"}, {"links", QJsonArray{}}, {"referer", "<p>"}},
    };
    for (const QJsonObject& message : planted) {
        SCOPED_TRACE(QJsonDocument(message).toJson().toStdString());
        const QJsonObject answer = host.Ask(message);
        EXPECT_EQ(answer.value("error").toString(), "refused");
        // A missing "taken" reads as false as well, so this also holds for an answer with nothing
        // but the error.
        EXPECT_FALSE(answer.value("taken").toBool());
    }
    EXPECT_EQ(host.Ask({{"type", "state"}}).value("installed").toBool(), true) << "the host still answers";
    EXPECT_TRUE(program.Received.isEmpty());
    // Free text only loses what it cannot carry. A single link from a menu starts the program with it.
    EXPECT_TRUE(host.Ask({{"type", "link"}, {"url", Zip}, {"referer", Page}, {"description", "a <b> c"}})
                    .value("taken")
                    .toBool());
    // The text goes on the program's command line this time. From the description "a <b> c" only
    // the brackets are gone, leaving "a b c".
    EXPECT_EQ(RecordedArguments(Exe),
              (QStringList{"-addurl", "<url>" + Zip + "</url><referer>" + Page +
                                          "</referer><description>a b c</description>"}));
}
