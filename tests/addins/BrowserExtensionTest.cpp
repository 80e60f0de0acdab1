// The extension in a real Chromium (headless, its own profile, driven through its WebDriver on
// 127.0.0.1) with the host manifest the integration set-up installs, against the real program and a
// page on a real nginx.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

#include "AddinFixture.h"
#include "core/BrowserIntegrationSetup.h"
#include "core/ProgrammOptions.h"

using namespace AddinTest;

namespace {

// One browser session is walked from host installation to the closing log checks, so the steps
// depend on their order and on shared state. TChromium turns browser actions into blocking
// WebDriver requests, which need the session id that Start stores. The host manifest has to be in
// the profile before the browser starts, and the setting IEInt, switched off for the second
// archive, is switched on again before links are handed over. Outcomes are read from outside the
// browser where possible: files on disk, the web server's request list, the stored settings and
// the program's log.
const QString ExtensionId = "klniikknichkgnionnhbhcjlpclhipka";

// Chromium through its WebDriver: one session, commands as JSON over HTTP.
class TChromium {
public:
    // True only when the driver has answered with a session id. The environment is set before the
    // launch because a child process receives it when it starts.
    bool Start(const QString& profile, const QString& downloads)
    {
        // The host the browser starts tells what it was asked on the browser's error output.
        qputenv("QT_LOGGING_RULES", "kelvane.browserhost.debug=true");
        Driver.PickPort();
        if (!Driver.Launch("/usr/bin/chromedriver",
                           {"--port=" + QString::number(Driver.Port), "--enable-chrome-logs"}))
            return false;
        // The user data folder must be the one the manifest was installed in, since Chromium looks
        // there for a user's native messaging hosts.
        QJsonArray arguments{"--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--window-size=1000,700", "--user-data-dir=" + profile,
                             "--load-extension=" + BrowserExtensionFolder(),
                             // Builds that switched the option off by default take it back with this.
                             "--disable-features=DisableLoadExtensionCommandLineSwitch"};
        // Chromium refuses to start as root with its sandbox on, as happens in many containers.
        if (geteuid() == 0)
            arguments.append("--no-sandbox");
        // The excluded switch would keep the extension from loading. The two preferences let the
        // browser save into the watched folder with no dialog that a headless run could not
        // answer.
        const QJsonObject chrome{{"binary", "/usr/bin/chromium"},
                                 {"args", arguments},
                                 {"excludeSwitches", QJsonArray{"disable-extensions"}},
                                 {"prefs", QJsonObject{{"download.default_directory", downloads},
                                                       {"download.prompt_for_download", false}}}};
        // Uses Call directly because Do puts the session id in the path, and there is none yet.
        // The eager strategy lets a navigation return once the document is parsed.
        const QJsonObject session = Call(
            "POST", "session",
            {{"capabilities", QJsonObject{{"alwaysMatch", QJsonObject{{"browserName", "chrome"},
                                                                      {"pageLoadStrategy", "eager"},
                                                                      {"goog:chromeOptions", chrome}}}}}});
        // A refused session has no sessionId in its value, so this ends up empty, Start fails and
        // the destructor sends nothing.
        Session = session.value("value").toObject().value("sessionId").toString();
        return !Session.isEmpty();
    }
    // Ending the session makes the driver close the browser. It works here because the members
    // Call uses are destroyed only after this body has run.
    ~TChromium()
    {
        if (!Session.isEmpty())
            Call("DELETE", "session/" + Session, {});
    }
    // Adds the session to the path and unwraps the answer, so "url" becomes session/<id>/url. A
    // failed command still returns its error object; Call has by then recorded the failure.
    QJsonValue Do(const QByteArray& verb, const QString& command, const QJsonObject& body = {})
    {
        return Call(verb, "session/" + Session + "/" + command, body).value("value");
    }
    void Open(const QString& url) { Do("POST", "url", {{"url", url}}); }
    // The WebDriver standard returns an element as an object with this one fixed key, whose value
    // is the reference used in later paths. If nothing matches, the result is an empty string and
    // the test has already failed.
    QString Element(const QString& css)
    {
        return Do("POST", "element", {{"using", "css selector"}, {"value", css}})
            .toObject()
            .value("element-6066-11e4-a52e-4f735466cecf")
            .toString();
    }
    // Looks the element up anew for each click, so no reference outlives a page load.
    void Click(const QString& css) { Do("POST", "element/" + Element(css) + "/click"); }
    // Runs a script in the page; an async one ends by calling its last argument.
    QJsonValue Script(const QString& script, bool async = false)
    {
        // The argument list is empty, so in an async script the callback the driver appends is
        // arguments[0].
        return Do("POST", async ? "execute/async" : "execute/sync",
                  {{"script", script}, {"args", QJsonArray{}}});
    }
    QString NewTab()
    {
        const QString handle =
            Do("POST", "window/new", {{"type", "tab"}}).toObject().value("handle").toString();
        // Opening a tab does not make it the current one for WebDriver, so without this the next
        // commands would still go to the old tab.
        Do("POST", "window", {{"handle", handle}});
        return handle;
    }
    QByteArray Output() { return Driver.Peer.Output(); }
    QString Tab() { return Do("GET", "window").toString(); }
    void SwitchTo(const QString& handle) { Do("POST", "window", {{"handle", handle}}); }
    // The driver sends the picture as base64 text inside the JSON answer.
    QByteArray Screenshot() { return QByteArray::fromBase64(Do("GET", "screenshot").toString().toLatin1()); }

private:
    // Makes one request and blocks in a local event loop until it finishes. Failures are recorded
    // as test failures and do not stop the caller, which gets whatever could be parsed, or an
    // empty object.
    QJsonObject Call(const QByteArray& verb, const QString& path, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(Driver.Port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Bounds the wait below: a timed-out reply is aborted and still signals that it finished,
        // so the loop ends.
        request.setTransferTimeout(60000);
        // An empty body object is still sent as {}, because WebDriver rejects a POST without a
        // JSON object.
        QNetworkReply* reply = Network.sendCustomRequest(
            request, verb, verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Qt's codes from ContentAccessDenied upwards stand for HTTP error statuses. A driver
        // refusal arrives that way with a JSON explanation and is reported below, so only
        // transport errors, such as a refused connection, are reported here.
        if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
            ADD_FAILURE() << path.toStdString() << ": " << reply->errorString().toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QJsonObject value = answer.value("value").toObject();
        // A script result that is itself an object with an "error" key counts as a failure too.
        if (value.contains("error"))
            ADD_FAILURE() << path.toStdString() << ": " << value.value("message").toString().toStdString();
        return answer;
    }

    Peers::TPortServer Driver;
    QNetworkAccessManager Network;
    QString Session;
};

class BrowserExtensionTest : public TProgramFixture {
protected:
    // Static, so the waiting lambdas can call it without capturing the test.
    static QString SettingValue(const QString& name) { return Store().ReadSetting(name, true); }
};

// The script sets a cookie so that the request list can show whether it travelled with a download.
// Two links are archives and one is plain text, three in all, which the last step counts.
const QString PageHtml = "<!DOCTYPE html><html><head><title>Files</title><script>document.cookie = "
                         "'session=kv42; path=/';</script></head><body><h1>Files</h1>"
                         "<p><a id='a' href='a.zip'>Archive A</a></p><p><a id='b' href='b.zip'>Archive "
                         "B</a></p><p><a id='notes' href='notes.txt'>Notes</a></p></body></html>";

} // namespace

TEST_F(BrowserExtensionTest, ClickedArchivesGoToTheProgramAndTheBrowserKeepsTheRest)
{
    // The integration page's Chromium box: the host manifest in the browser's folder.
    const QString profile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/chromium";
    // The set-up recognises a browser by its user folder, so the folder has to exist first. It is
    // the only one made here, hence the single name expected in browsers.
    QDir().mkpath(profile);
    AddinFolder = qEnvironmentVariable("KV_BINARY_DIR");
    TProgrammOptions options;
    options.LoadOptions();
    QString browsers;
    ASSERT_TRUE(SetupChromeSafariPlugin(options, true, browsers));
    EXPECT_EQ(browsers, "Chromium");
    ASSERT_TRUE(QFile::exists(profile + "/NativeMessagingHosts/kelvane.host.json"));
    Store().WriteSettings({{"IShowAddDialog", "0"}, {"OpenCanceledURLsInBrowser", "0"}, {"IEInt", "1"}});
    ReloadSettings();

    // The bodies differ in text and length (300,010 and 200,010 bytes), so neither archive can
    // pass for the other when contents are compared.
    const QByteArray a = "archive A " + QByteArray(300000, 'a');
    const QByteArray b = "archive B " + QByteArray(200000, 'b');
    const QString page = Serve("page.html", PageHtml.toUtf8());
    Serve("a.zip", a);
    Serve("b.zip", b);
    Serve("notes.txt", "notes");
    // Whatever appears in this folder was saved by the browser itself.
    const QString downloads = QDir::tempPath() + "/chromium-downloads";
    QDir().mkpath(downloads);

    TChromium chromium;
    ASSERT_TRUE(chromium.Start(profile, downloads));
    // The extension starts its host at once; the host joins the program's toolbars.
    ASSERT_TRUE(TestEnv::WaitUntil([] { return !SettingValue("IEBarHandle").isEmpty(); }, 20000))
        << "the extension never reached its host";

    chromium.Open(page);
    // Kept because commands act on the current tab, and this page is needed again after the
    // popup's tab is opened.
    const QString pageTab = chromium.Tab();
    chromium.Click("#a");
    const QString saved = Downloaded("a.zip", a, downloads);
    ASSERT_FALSE(saved.isEmpty()) << Log.toStdString()
                                  << QDir(downloads).entryList(QDir::Files).join(',').toStdString()
                                  << Requests().join('\n').toStdString() << chromium.Output().toStdString();
    // An entry joins path, referer and cookies with a bar, so this one match covers all three.
    EXPECT_TRUE(Requests().contains("/a.zip|" + page + "|session=kv42"))
        << Requests().join('\n').toStdString();
    // An absence can only be checked after a pause in which a late file would have shown up.
    TestEnv::Spin(1000);
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files).isEmpty())
        << "the browser's own download was cancelled";

    // The toolbar button's window, opened as a tab for the page: integration off there.
    chromium.NewTab();
    chromium.Open(QStringLiteral("chrome-extension://%1/popup.html").arg(ExtensionId));
    // WebDriver's tab handle is not the number the extension uses, so an extension page asks
    // chrome.tabs for it by the page's address. A result that is no number reads as 0 and stops
    // the test below.
    const int tabId = chromium
                          .Script("const done = arguments[0]; chrome.tabs.query({}).then((tabs) => done("
                                  "tabs.find((t) => t.url.startsWith('" +
                                      page + "')).id));",
                                  true)
                          .toInt();
    ASSERT_GT(tabId, 0);
    const QString popup =
        QStringLiteral("chrome-extension://%1/popup.html?tab=%2").arg(ExtensionId).arg(tabId);
    chromium.Open(popup);
    // The box starts disabled, and a click on it before it is enabled would change nothing.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            return chromium.Script("return document.getElementById('integration').disabled").toBool() ==
                   false;
        },
        10000));
    chromium.Click("#integration");
    // The click takes effect in another process, so the stored value is polled for.
    ASSERT_TRUE(TestEnv::WaitUntil([] { return SettingValue("IEInt") == "0"; }, 10000));
    const QString popupTab = chromium.Tab();

    chromium.SwitchTo(pageTab);
    chromium.Click("#b");
    // Compares the whole content, so a partly written file keeps the wait going.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return TestEnv::ReadFile(downloads + "/b.zip") == b; }, 20000))
        << "with integration off the browser downloads it";
    // Gives a second request time to reach the server's list before the entries are counted.
    TestEnv::Spin(500);
    EXPECT_EQ(Requests().filter("/b.zip|").size(), 1)
        << "the browser's request only: the program never asked";

    // A slow download in the program feeds the toolbar button's speed graph.
    chromium.SwitchTo(popupTab);
    // The same box is clicked a second time, which turns the setting back to 1.
    chromium.Click("#integration");
    ASSERT_TRUE(TestEnv::WaitUntil([] { return SettingValue("IEInt") == "1"; }, 10000));
    Peers::TNginx slow;
    // At 64 KB a second, the 2 MiB file lasts about 32 seconds over one connection, long enough
    // for the graph to take several samples.
    ASSERT_TRUE(slow.Start(QDir::tempPath() + "/slow-nginx", "limit_rate 64k;"));
    ASSERT_TRUE(Peers::WritePayloadFile(slow.Root + "/big.bin", 2 * 1024 * 1024));
    // Sent from the popup's tab, because an ordinary page cannot reach the extension this way.
    const QJsonObject handed =
        chromium
            .Script("const done = arguments[0]; chrome.runtime.sendMessage({type: 'host', message: {type: "
                    "'link', url: '" +
                        slow.Url("big.bin") + "', referer: '" + page + "'}}).then(done);",
                    true)
            .toObject();
    EXPECT_TRUE(handed.value("taken").toBool());
    // The newest sample is the graph's first column, drawn from the bottom in the dark green.
    const QString newestColumn =
        "const p = document.getElementById('graph').getContext('2d').getImageData(1, 82, 1, 1).data;"
        "return p[0] === 90 && p[1] === 110 && p[2] === 49;";
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return chromium.Script(newestColumn).toBool(); }, 30000))
        << "no sample reached the graph";
    // Lets more samples gather so that the picture shows a graph and not a single column.
    TestEnv::Spin(4000);
    chromium.Do("POST", "window/rect", {{"width", 420}, {"height", 420}});
    const QString shots = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(shots);
    // The picture is kept for people to look at; no check reads it.
    TestEnv::WriteFile(shots + "/browser-extension-popup.png", chromium.Screenshot());

    // "Download all links", as the context menu runs it, through the extension's own message path.
    const QJsonObject all =
        chromium
            .Script(QStringLiteral("const done = arguments[0]; chrome.runtime.sendMessage({type: 'menu', "
                                   "command: 'download-all', tabId: %1}).then(done);")
                        .arg(tabId),
                    true)
            .toObject();
    EXPECT_TRUE(all.value("taken").toBool());
    // Matches the three links in PageHtml, the text file included: asking for all links does not
    // filter by extension.
    EXPECT_EQ(all.value("count").toInt(), 3);
    ASSERT_TRUE(TestEnv::WaitUntil([] { return Log.contains("caught-links window"); }, 15000))
        << Log.toStdString();
    // This file was not clicked earlier, so its address comes into the log with the list.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Log.contains(Web->Url("notes.txt").toUtf8()); }, 15000))
        << Log.toStdString();
    for (const char* name : {"a.zip", "b.zip"})
        EXPECT_TRUE(Log.contains(("link \"" + Web->Url(name) + "\"").toUtf8())) << name;
    EXPECT_TRUE(Log.contains(("referer \"" + page + "\" links 3").toUtf8())) << Log.toStdString();
}
