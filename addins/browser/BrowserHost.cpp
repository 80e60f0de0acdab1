/*
 * Turns each message of the browser extension into a rule check, a hand-off to the program or a
 * settings change, and answers it with one object. Requests enter through Handle, which picks a
 * handler by the message's type and stamps the answer with its id. Links are vetted here before
 * LinkHandOff gets them, and downloads first go through Rules. In the other direction, a hidden
 * message window receives the program's notices and forwards them through Send without a request.
 * That works only while the window's handle stands in the shared list of toolbars, so a timer
 * keeps putting it back.
 */
#include "addins/browser/BrowserHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>

#include "addins/toolbar/BandPages.h"
#include "addins/toolbar/BandSettings.h"
#include "addins/toolbar/PortalSearch.h"
#include "core/BrowserIntegrationSetup.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "core/URLsList.h"
#include "platform/WindowMessages.h"

namespace {

// What the extension asked and what it was answered, for following a link from the browser.
Q_LOGGING_CATEGORY(lcBrowserHost, "kelvane.browserhost")

constexpr qint64 SampleCode = 1000;
// Tells the program that a toolbar opened, so that it replays its speed graph to it.
constexpr qint64 AnnouncedCode = 200;
// A list that has lost this window's handle gets it back within about two seconds.
constexpr int AnnounceEveryMs = 2000;

// Whether a value reaches the program unchanged through the hand-off: the program reads the tagged
// text without unescaping, so a value that the hand-off would have to cut is refused whole.
bool PassesFilter(const QString& value)
{
    // Comparing with the cleaned copy refuses a value such as "a<b" as a whole, where cleaning
    // would pass on a different address that nobody asked for.
    return CleanLinkValue(value) == value;
}

QJsonObject Failure(const QString& why)
{
    return {{"error", why}};
}

// A link the program can download: a valid address, and every field as the hand-off keeps it.
bool IsAcceptableLink(const QString& url, const QStringList& fields)
{
    // The address has to appear among the fields too, as callers do it: validity alone does not
    // show that it survives the hand-off.
    return TURL(url).Valid && std::all_of(fields.cbegin(), fields.cend(), PassesFilter);
}

} // namespace

// The order matters: the rules load their lists before a download can be judged, and the window
// must exist before Announce asks for its handle. The direct call covers the first two seconds,
// before the timer fires.
TBrowserHost::TBrowserHost(TSend send, QObject* parent) : QObject(parent), Send(std::move(send))
{
    Rules.Attach();
    NoticeWindow = std::make_unique<TMessageWindow>("BandToolBarCtrl", "Kelvane browser extension");
    NoticeWindow->SetWindowProc(
        [this](quint32 message, qint64 code, qint64 value) { return Notice(message, code, value); });
    connect(&AnnounceTimer, &QTimer::timeout, this, &TBrowserHost::Announce);
    AnnounceTimer.start(AnnounceEveryMs);
    Announce();
}

TBrowserHost::~TBrowserHost()
{
    // Clears a form body that the rules may have left in the shared settings.
    Rules.Detach();
}

bool TBrowserHost::IsOwnExtension(const QStringList& arguments)
{
    // Index 0 is the host's own path, so the browser's arguments begin at 1. The size tests come
    // first because either browser may pass fewer arguments than the other check reads.
    if (arguments.size() >= 2 && arguments[1] == QLatin1String(ExtensionIdentity::ChromiumOrigin))
        return true;
    return arguments.size() >= 3 && arguments[2] == QLatin1String(ExtensionIdentity::FirefoxId);
}

void TBrowserHost::Announce()
{
    // Handles are stored with '#' after each. The mark on both sides prevents partial matches:
    // with the list "512#77#", handle 12 is looked for as "12#" at the start or "#12#" further on,
    // and is rightly not found inside 512.
    const QString own = QString::number(NoticeWindow->Handle()) + '#';
    T3RKRegistry store(QStringLiteral("Kelvane"));
    const QString list = store.ReadSetting(QStringLiteral("IEBarHandle"), true);
    if (list.startsWith(own) || list.contains('#' + own))
        return;
    // The handle is registered before the message goes out, so a program that looks at the list on
    // hearing it can find this window. With no program running there is nobody to tell, and the
    // list entry alone remains.
    BandSettings::RegisterToolbarHandle(NoticeWindow->Handle());
    const TWindowHandle program = LinkHandOff.ApplicationHandle();
    if (program != 0)
        PostMessage(program, RegisterWindowMessage("IE3RKNotify"), AnnouncedCode,
                    qint64(NoticeWindow->Handle()));
}

qint64 TBrowserHost::Notice(quint32 message, qint64 code, qint64 value)
{
    // The id of a registered message is known only at run time, so it is looked up and compared
    // here; other messages are ignored.
    if (message != RegisterWindowMessage("IE3RKNotify"))
        return 0;
    // Codes above 1000 carry the sample's scale: 1004 with value 50 is sent as scale 4, value 50.
    // A code of 1000 or less means that something changed, and the whole state is sent, not the
    // difference.
    if (code > SampleCode)
        Send({{"type", "sample"}, {"scale", code - SampleCode}, {"value", value}});
    else
        Send(State());
    return 0;
}

QJsonObject TBrowserHost::Handle(const QJsonObject& message)
{
    // A missing or non-string type reads as empty and ends in the "unknown message" answer, so the
    // extension still gets a reply to its id.
    const QString type = message.value("type").toString();
    QJsonObject answer;
    if (type == "download")
        answer = Download(message);
    else if (type == "link")
        answer = Link(message);
    else if (type == "links")
        answer = Links(message);
    else if (type == "command")
        answer = Command(message);
    else if (type == "search")
        answer = Search(message);
    else if (type == "state")
        answer = State();
    else
        answer = Failure("unknown message");
    // The id goes back as it came, whatever its JSON type. If the message had none, inserting the
    // undefined value leaves the key out.
    answer.insert("id", message.value("id"));
    // State and Search name their own type; other answers repeat the request's. A successful
    // command is therefore answered as "state", a failed one as "command".
    if (!answer.contains("type"))
        answer.insert("type", type);
    qCDebug(lcBrowserHost) << type << message.value("url").toString() << "->"
                           << QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return answer;
}

// The browser is about to download: the program's rules say whether the program takes it instead.
QJsonObject TBrowserHost::Download(const QJsonObject& message)
{
    TNavigation navigation;
    navigation.URL = message.value("url").toString();
    navigation.PostData = message.value("post").toString().toUtf8();
    navigation.Keys.Alt = message.value("alt").toBool();
    navigation.Keys.Ctrl = message.value("ctrl").toBool();
    // Judge uses up one-time passes and writes settings, so it must run once per download, not be
    // repeated to look at the verdict again.
    const TCatchVerdict verdict = Rules.Judge(navigation);
    if (verdict.Action != TCatchVerdict::Catch)
        return {{"action", verdict.Action == TCatchVerdict::ShowFeatures ? "features" : "pass"},
                {"url", verdict.URL}};
    const QString referer = message.value("referer").toString();
    const QString cookies = message.value("cookies").toString();
    // The verdict's address is checked, not the message's: for a redirector it is the inner link,
    // which has not been looked at yet.
    if (!IsAcceptableLink(verdict.URL, {verdict.URL, referer, cookies})) {
        // The action "pass" goes with the error, so that the browser keeps a download that cannot
        // be handed over.
        QJsonObject refused = Failure("refused");
        refused.insert("action", "pass");
        return refused;
    }
    // This call can block while the program starts or the user decides. "catch" reports the rules'
    // verdict, "taken" whether the program accepted the link.
    const bool taken = LinkHandOff.PassFromHelper(verdict.URL, referer, cookies);
    return {{"action", "catch"}, {"url", verdict.URL}, {"taken", taken}};
}

QJsonObject TBrowserHost::Link(const QJsonObject& message)
{
    const QString url = message.value("url").toString();
    const QString referer = message.value("referer").toString();
    const QString cookies = message.value("cookies").toString();
    if (!IsAcceptableLink(url, {url, referer, cookies}))
        return Failure("refused");
    // The selection is free text: the hand-off drops what it cannot carry.
    const QString description = message.value("description").toString().simplified();
    return {{"taken", LinkHandOff.PassFromAutomation(url, referer, cookies, description)}};
}

// Every link of a page: the ones the hand-off cannot carry unchanged are left out, the rest go to the
// caught-links window.
QJsonObject TBrowserHost::Links(const QJsonObject& message)
{
    // One referer serves the whole list, so a bad one refuses everything, while a bad link costs
    // only itself: of five links with one unacceptable, four go on and the count says 4.
    TURLsList list;
    list.Referer = message.value("referer").toString();
    if (!PassesFilter(list.Referer))
        return Failure("refused");
    for (const QJsonValue& item : message.value("links").toArray()) {
        const QString href = item.toObject().value("href").toString();
        if (IsAcceptableLink(href, {href}))
            list.Links.push_back({href, item.toObject().value("text").toString().simplified()});
    }
    // Stops before the hand-off, which would otherwise write an empty list and might start the
    // program for it.
    if (list.Links.empty())
        return {{"taken", false}, {"count", 0}};
    return {{"taken", LinkHandOff.PassListFromAutomation(list)}, {"count", qint64(list.Links.size())}};
}

QJsonObject TBrowserHost::Command(const QJsonObject& message)
{
    const QString command = message.value("command").toString();
    const TWindowHandle own = NoticeWindow->Handle();
    if (command == "start") {
        LinkHandOff.StartProgramAlone();
    } else if (command == "integration") {
        // A toggle: the message carries no wanted value, so sending it twice restores the setting.
        BandSettings::SetIEIntegration(!BandSettings::GetIEIntegration());
        BandSettings::NotifySettingsChanged(own);
    } else if (command == "clipboard") {
        BandSettings::SetClipboardMonitoring(!BandSettings::GetClipboardMonitoring());
        BandSettings::NotifyProgramSettingsChanged();
    } else if (command == "speed") {
        // The default of -1 makes a missing, non-numeric or fractional mode fail the range check;
        // with 0 it would silently select the first mode.
        const int mode = message.value("mode").toInt(-1);
        if (mode < 0 || mode >= BandSettings::SpeedModeCount)
            return Failure("no such speed mode");
        BandSettings::SetSpeedMode(mode);
        BandSettings::NotifySettingsChanged(own);
    } else {
        return Failure("unknown command");
    }
    // Read after the change, so the extension shows what is stored, not what it asked for.
    return State();
}

QJsonObject TBrowserHost::Search(const QJsonObject& message)
{
    // Cut before the blank test and before storing, so the history and the search address hold the
    // same text.
    const QString text = message.value("text").toString().left(1024);
    const int category = message.value("category").toInt();
    if (text.trimmed().isEmpty())
        return Failure("nothing to search");
    // Written before State is called, so the history in the answer already includes this search.
    SearchHistory::Write(SearchHistory::Added(SearchHistory::Read(), text));
    QJsonObject answer = State();
    answer.insert("type", "search");
    answer.insert("address", PortalSearchAddress(text, category));
    return answer;
}

QJsonObject TBrowserHost::State() const
{
    return {{"type", "state"},
            {"installed", BandSettings::IsProgramInstalled()},
            {"running", BandSettings::IsProgramRunning()},
            {"integration", BandSettings::GetIEIntegration()},
            {"clipboard", BandSettings::GetClipboardMonitoring()},
            {"speedMode", BandSettings::GetSpeedMode()},
            {"history", QJsonArray::fromStringList(SearchHistory::Read())},
            {"home", BandPages::Home()},
            {"portal", BandPages::Portal()}};
}
