/*
 * Answers the text requests of plug-ins. A call enters through the function table at RequestEntry,
 * which converts the texts and passes them to Request; that finds the handler by name in Actions
 * and runs it. Handlers reach the program through Form and the global lists and options, and
 * answer with data, with "1" or "0" for done or not done, or with an empty text. Parameters are
 * either one bare value or a text of tags. Exceptions end inside this class, so a plug-in sees
 * only a result code.
 */
#include "mainwindow/plugins/KVInterface.h"

#include <QAction>
#include <QLoggingCategory>
#include <QProcess>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/MyNodes.h"
#include "core/MyRas.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/XMLFunc.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/ProgramIdentity.h"
#include "mainwindow/ProgramServices.h"
#include "mainwindow/actions/DialUpF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/plugins/PluginText.h"

Q_LOGGING_CATEGORY(lcHost, "kelvane.pluginhost", QtInfoMsg)

namespace {

// A decimal number of the parameter text; `fallback` when the text is not one.
int Number(const QString& text, int fallback = -1)
{
    // Empty text, trailing letters and values too large for an int all give the fallback: " 12 "
    // is 12, "12x" is -1. The default of -1 fails the callers' tests for a valid ID or range.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString Tag(const QString& parameters, const char* name)
{
    return XmlTagValue(parameters, QLatin1String(name));
}

QString Flag(bool done)
{
    return done ? QStringLiteral("1") : QStringLiteral("0");
}

// The speed modes in the order of their numbers.
const char* const SpeedModeActions[] = {"UnlimitedSMAction", "AverageSMAction", "SlowSMAction",
                                        "SmartSMAction", "ManualSMAction"};

} // namespace

// Request lowers the incoming name and compares it exactly, so an entry with a capital letter
// would never be found. The spellings are what plug-ins send; changing one cuts off those that use
// it.
const TKVInterface::TAction TKVInterface::Actions[] = {
    {"getdownloadinfobyid", &TKVInterface::GetDownloadInfoByID},
    {"setdownloadinfobyid", &TKVInterface::SetDownloadInfoByID},
    {"getmaxsectionsbyid", &TKVInterface::GetMaxSectionsByID},
    {"addstringtolog", &TKVInterface::AddStringToLog},
    {"addingurl", &TKVInterface::AddingURL},
    {"startdownloads", &TKVInterface::StartDownloads},
    {"stopdownloads", &TKVInterface::StopDownloads},
    {"showdownloadproperties", &TKVInterface::ShowDownloadProperties},
    {"showdownloadwindow", &TKVInterface::ShowDownloadWindow},
    {"deleteid", &TKVInterface::DeleteID},
    {"getdownloadidslist", &TKVInterface::GetDownloadIDsList},
    {"gettempdir", &TKVInterface::GetTempDir},
    {"getlistdir", &TKVInterface::GetListDir},
    {"getlogdir", &TKVInterface::GetLogDir},
    {"getplugindir", &TKVInterface::GetPluginDir},
    {"getprogramdir", &TKVInterface::GetProgramDir},
    {"getlanguage", &TKVInterface::GetLanguage},
    {"getprogramname", &TKVInterface::GetProgramName},
    {"getcategorieslist", &TKVInterface::GetCategoriesList},
    {"getspeedslist", &TKVInterface::GetSpeedsList},
    {"getconnectionslist", &TKVInterface::GetConnectionsList},
    {"startsheduled", &TKVInterface::StartScheduled},
    {"stopsheduled", &TKVInterface::StopScheduled},
    {"startall", &TKVInterface::StartAll},
    {"stopall", &TKVInterface::StopAll},
    {"startnode", &TKVInterface::StartNodeRequest},
    {"stopnode", &TKVInterface::StopNodeRequest},
    {"changespeed", &TKVInterface::ChangeSpeed},
    {"changemaxdownloads", &TKVInterface::ChangeMaxDownloads},
    {"runapp", &TKVInterface::RunApp},
    {"connectras", &TKVInterface::ConnectRas},
    {"disconnectras", &TKVInterface::DisconnectRas},
    {"shutdown", &TKVInterface::Shutdown},
    {"standbymode", &TKVInterface::StandbyMode},
    {"hibernatemode", &TKVInterface::HibernateMode},
    {"exit", &TKVInterface::Exit},
};

// The entries must stand in the order of the table's fields, because plug-ins call by position.
const kv_plugin_host_vtbl TKVInterface::Table = {&TKVInterface::QueryInterface, &TKVInterface::AddRef,
                                                 &TKVInterface::Release, &TKVInterface::RequestEntry};

// The interface part with its table pointer comes first in Object and the owner after it. The
// static entry functions get only the interface pointer and cast it back to the whole object to
// find Owner, so this order must stay, and this instance must not move while a plug-in holds the
// pointer.
TKVInterface::TKVInterface(IPluginRequestHost& form) : Form(form), Object{{&Table}, this} {}

QStringList TKVInterface::ActionNames()
{
    QStringList names;
    for (const TAction& action : Actions)
        names << QLatin1String(action.Name);
    return names;
}

QString TKVInterface::Request(const QString& action, const QString& parameters)
{
    const QString name = action.toLower();
    for (const TAction& entry : Actions) {
        if (name != QLatin1String(entry.Name))
            continue;
        // A failed handler answers with an empty text, just as an unknown name does; only the
        // failure leaves a line in the log. RequestEntry reports both as KV_OK.
        try {
            return (this->*entry.Handler)(parameters);
        } catch (...) {
            qCWarning(lcHost) << "the request failed:" << name;
            return QString();
        }
    }
    return QString();
}

// ---- the binary interface ----

kv_result TKVInterface::QueryInterface(kv_plugin_host* self, const kv_guid* iid, void** object)
{
    // Without a place for the answer nothing can be written, so this test comes before all others.
    // From then on the caller's pointer is null unless an interface is found.
    if (!object)
        return KV_E_FAIL;
    *object = nullptr;
    if (!iid || !(kv_guid_equal(iid, &KV_IID_IUNKNOWN) || kv_guid_equal(iid, &KV_IID_IPLUGINHOST)))
        return KV_E_NOINTERFACE;
    *object = self;
    // The reference belongs to the caller, who gives it back through Release.
    AddRef(self);
    return KV_OK;
}

// The main window owns the host object; the count only follows what the plug-ins hold.
uint32_t TKVInterface::AddRef(kv_plugin_host* self)
{
    return ++reinterpret_cast<THostObject*>(self)->Owner->References;
}

uint32_t TKVInterface::Release(kv_plugin_host* self)
{
    uint32_t& count = reinterpret_cast<THostObject*>(self)->Owner->References;
    // The count is not taken below 1 and nothing is destroyed at the end: 3 becomes 2, 1 stays 1.
    return count > 1 ? --count : 1;
}

kv_result TKVInterface::RequestEntry(kv_text* result, kv_plugin_host* self, const kv_char* action,
                                     const kv_char* parameters)
{
    if (!result || !self)
        return KV_E_FAIL;
    // No exception may cross the binary interface. Request already catches those of the handlers;
    // this block covers the conversion of the texts and the assignment of the answer.
    try {
        TKVInterface* host = reinterpret_cast<THostObject*>(self)->Owner;
        const QString answer =
            host->Request(TPluginText::ToString(action), TPluginText::ToString(parameters));
        kv_text_assign(result, TPluginText::Make(answer));
        return KV_OK;
    } catch (...) {
        ReportCaughtException(nullptr, "a plug-in's request");
        return KV_E_FAIL;
    }
}

// ---- helpers ----

TDownloadFileData* TKVInterface::FindDownload(int id) const
{
    TDownloadFileList* list = DownloadFileList();
    // Zero, negative and unreadable IDs end as null before the list is asked, so handlers need
    // just one test for a missing download.
    return id > 0 && list ? list->FindByID(id) : nullptr;
}

QString TKVInterface::NodeSet(int categoryID) const
{
    const TProgrammOptions* options = ProgrammOptions();
    if (options && options->ShowDownloadsFromSubNodes && MyNodeList())
        return MyNodeList()->GetSubtreeIDs(categoryID);
    // The spaces on both sides are part of the format: NodeDownloadIDs looks for the number with
    // its spaces, so category 1 is not found in " 12 ".
    return ' ' + QString::number(categoryID) + ' ';
}

// The downloads outside the recycle bin whose category is in the node's set and whose state is one of
// the two given, as a list of IDs.
QString TKVInterface::NodeDownloadIDs(int categoryID, TDownloadState state, TDownloadState otherState) const
{
    // The download list must exist here; StartNode and StopNode test for it before calling. The
    // result has a space after each ID, such as "3 7 ", and is empty when nothing matches. It is
    // complete before any download is started or paused, so the walk over the records is not
    // disturbed by their changes.
    const QString set = NodeSet(categoryID);
    QString ids;
    for (const auto& record : DownloadFileList()->Records())
        if (record->NodeID != kRecycleBinNodeID &&
            set.contains(' ' + QString::number(record->NodeID) + ' ') &&
            (record->State == state || record->State == otherState))
            ids += QString::number(record->ID) + ' ';
    return ids;
}

void TKVInterface::StartNode(int categoryID)
{
    if (TDownloadFileList* list = DownloadFileList())
        list->StartDownloads(NodeDownloadIDs(categoryID, dsPaused, dsError), false, false);
}

void TKVInterface::StopNode(int categoryID)
{
    if (TDownloadFileList* list = DownloadFileList())
        list->PauseByIDs(NodeDownloadIDs(categoryID, dsDownloading, dsWaiting));
}

// The empty result lets a handler return this call directly as its answer.
QString TKVInterface::ExecuteAction(const QString& name)
{
    if (TMainActionList* actions = Form.MainActionList())
        actions->Execute(name);
    return QString();
}

// ---- the downloads ----

QString TKVInterface::GetDownloadInfoByID(const QString& parameters)
{
    // The whole parameter text is the ID here, not a tag in it.
    TDownloadFileData* record = FindDownload(Number(parameters));
    return record ? record->GetPluginInfo() : QString();
}

QString TKVInterface::SetDownloadInfoByID(const QString& parameters)
{
    if (parameters.trimmed().isEmpty())
        return Flag(false);
    // A file name with a folder in it keeps only its own name, as for links handed over from outside.
    const QString text = SafeAddingOptions(parameters);
    TDownloadFileData* record = FindDownload(Number(Tag(text, "id")));
    if (!record)
        return Flag(false);
    // A missing tag and an empty one are kept apart: without the tag the marker goes on, with an
    // empty tag an empty name does.
    const QString fileName =
        text.contains(QLatin1String("<filename>")) ? Tag(text, "filename") : QStringLiteral("_EMPTY_");
    // The mirrors become one text with a line for each. Trimming removes the empty lines at the
    // ends but not between: mirror2 alone gives just that address, while mirror1 and mirror3 keep
    // an empty line between them.
    QStringList mirrors;
    for (const char* name : {"mirror1", "mirror2", "mirror3", "mirror4", "mirror5"})
        mirrors << Tag(text, name);
    record->ApplyAddParameters(Tag(text, "url"), Tag(text, "savepath"), Tag(text, "description"), fileName,
                               Number(Tag(text, "sectionslimit"), 0), Number(Tag(text, "category"), 0),
                               Tag(text, "referer"), mirrors.join(QLatin1String("\r\n")).trimmed(),
                               Tag(text, "cookies"));
    return Flag(true);
}

QString TKVInterface::GetMaxSectionsByID(const QString& parameters)
{
    TDownloadFileData* record = FindDownload(Number(parameters));
    return record ? QString::number(record->GetMaxSections(false)) : QString();
}

QString TKVInterface::AddStringToLog(const QString& parameters)
{
    // There are three answers: empty without a usable ID, "0" when the download is unknown, the
    // line is empty or the type is out of range, and "1" when the line was logged.
    const int id = Number(Tag(parameters, "id"));
    if (id <= 0)
        return QString();
    TDownloadFileData* record = FindDownload(id);
    const QString line = Tag(parameters, "logstring");
    // A missing or unreadable type counts as 2, while a number outside 0 to 3, such as 7, is
    // refused below. The range is checked before the cast to TLogKind.
    const int kind = Number(Tag(parameters, "type"), 2);
    if (!record || line.isEmpty() || kind < 0 || kind > 3)
        return Flag(false);
    record->AddLogLine(0, TLogKind(kind), line);
    return Flag(true);
}

QString TKVInterface::AddingURL(const QString& parameters)
{
    const QString url = Tag(parameters, "url");
    T3RKRegistry* store = Form.Registry();
    TLinkIntake* intake = Form.LinkIntake();
    if (url.isEmpty() || !store || !intake)
        return QString();
    // The call to the intake carries no link, only the message and a handle. The link and its
    // options travel through these two settings, so both must be written before the call.
    store->WriteSetting(QStringLiteral("AddingURL"), url, Form.PublishesHandleInRegistry());
    store->WriteSetting(QStringLiteral("AddingURLOptions"), parameters);
    // As a link from the program itself: a sender is named, so the link is never refused back.
    bool handled = false;
    intake->DefaultHandler(intake->AddUrlMessage, qint64(intake->Handle()), 0, handled);
    return QString();
}

QString TKVInterface::StartDownloads(const QString& parameters)
{
    const QString ids = parameters.trimmed();
    // The added space gives the text the form NodeDownloadIDs builds: "3 7" becomes "3 7 ".
    if (!ids.isEmpty() && DownloadFileList())
        DownloadFileList()->StartDownloads(ids + ' ', false, false);
    return QString();
}

QString TKVInterface::StopDownloads(const QString& parameters)
{
    if (DownloadFileList())
        DownloadFileList()->PauseByIDs(parameters.trimmed() + ' ');
    return QString();
}

QString TKVInterface::ShowDownloadProperties(const QString& parameters)
{
    const int id = Number(Tag(parameters, "id"));
    // No usable ID gives an empty answer, a valid number without a download gives "0".
    // ShowDownloadWindow keeps the same distinction.
    if (id <= 0)
        return QString();
    TDownloadFileData* record = FindDownload(id);
    if (!record)
        return Flag(false);
    record->ShowPropertiesDialog();
    return Flag(true);
}

QString TKVInterface::ShowDownloadWindow(const QString& parameters)
{
    const int id = Number(Tag(parameters, "id"));
    if (id <= 0)
        return QString();
    TDownloadFileData* record = FindDownload(id);
    if (!record)
        return Flag(false);
    record->ShowProgressForm(true);
    return Flag(true);
}

QString TKVInterface::DeleteID(const QString& parameters)
{
    TDownloadFileList* list = DownloadFileList();
    const int id = Number(Tag(parameters, "id"));
    // Unlike the two window requests, a missing ID is answered with "0" here.
    if (!list || id <= 0)
        return Flag(false);
    // Both options are off unless their tag holds the number 1.
    return Flag(list->DeleteDownloads(QString::number(id) + ' ',
                                      Number(Tag(parameters, "completedonly"), 0) == 1,
                                      Number(Tag(parameters, "withfile"), 0) == 1));
}

QString TKVInterface::GetDownloadIDsList(const QString& parameters)
{
    return DownloadFileList() ? DownloadFileList()->GetIDsByState(parameters) : QString();
}

// ---- folders and names ----

QString TKVInterface::GetTempDir(const QString&)
{
    return Form.Folders().Temp;
}

QString TKVInterface::GetListDir(const QString&)
{
    // Folder and name are joined without a separator, so the data folder has to end with one; the
    // same holds for the log and plug-in folders.
    return Form.Folders().Data + "lists/";
}

QString TKVInterface::GetLogDir(const QString&)
{
    return Form.Folders().Data + "logs/";
}

QString TKVInterface::GetPluginDir(const QString&)
{
    return Form.Folders().Program + "Plugins/";
}

QString TKVInterface::GetProgramDir(const QString&)
{
    return Form.Folders().Program;
}

QString TKVInterface::GetLanguage(const QString&)
{
    return ProgrammOptions() ? ProgrammOptions()->Language.toLower() : QString();
}

QString TKVInterface::GetProgramName(const QString&)
{
    return QString::fromLatin1(ProgramIdentity::ApplicationTitle);
}

QString TKVInterface::GetCategoriesList(const QString&)
{
    return MyNodeList() ? MyNodeList()->GetTreeText(2, 0) : QString();
}

QString TKVInterface::GetSpeedsList(const QString&)
{
    QStringList captions;
    for (const char* name : SpeedModeActions) {
        QAction* action =
            Form.MainActionList() ? Form.MainActionList()->Action(QLatin1String(name)) : nullptr;
        // A missing action still takes a line, so the line's position stays the mode number that
        // ChangeSpeed expects.
        captions << (action ? action->text() : QString());
    }
    return captions.join(QLatin1String("\r\n"));
}

QString TKVInterface::GetConnectionsList(const QString&)
{
    // Dial-up is set up on first use, and tested again below because the setup may leave none.
    if (!Form.DialUp())
        Form.InitDialUp();
    QStringList names;
    if (!Form.DialUp() || !Form.DialUp()->GetEntryNames(names))
        return QString();
    QString text;
    // Each name ends with a line break, the last one too, unlike in the speed list.
    for (const QString& name : names)
        text += name + QLatin1String("\r\n");
    return text;
}

// ---- the queue and the speed ----

QString TKVInterface::StartScheduled(const QString&)
{
    if (DownloadFileList())
        DownloadFileList()->QueueAll(true, false);
    return QString();
}

QString TKVInterface::StopScheduled(const QString&)
{
    QString ids;
    if (DownloadFileList())
        DownloadFileList()->PauseAll(false, true, ids);
    return QString();
}

QString TKVInterface::StartAll(const QString&)
{
    Form.StartAllAction();
    return QString();
}

QString TKVInterface::StopAll(const QString&)
{
    Form.StopAllAction();
    return QString();
}

QString TKVInterface::StartNodeRequest(const QString& parameters)
{
    // Without a readable number the request applies to category 1, not to none; StopNodeRequest
    // does the same.
    StartNode(Number(parameters, 1));
    return QString();
}

QString TKVInterface::StopNodeRequest(const QString& parameters)
{
    StopNode(Number(parameters, 1));
    return QString();
}

QString TKVInterface::ChangeSpeed(const QString& parameters)
{
    int mode = Number(parameters);
    // Anything outside 1 to 4, unreadable text included, becomes mode 0, so the index always fits
    // the five names: 3 stays 3, 9 becomes 0.
    if (mode < 1 || mode > 4)
        mode = 0;
    // The action is preferred; the option is set directly only when there is no such action.
    TMainActionList* actions = Form.MainActionList();
    if (actions && actions->Action(QLatin1String(SpeedModeActions[mode])))
        return ExecuteAction(QLatin1String(SpeedModeActions[mode]));
    // Without the speed menu the mode is still taken.
    if (ProgrammOptions())
        ProgrammOptions()->SpeedMode = mode;
    return QString();
}

QString TKVInterface::ChangeMaxDownloads(const QString& parameters)
{
    TProgrammOptions* options = ProgrammOptions();
    TDownloadFileList* list = DownloadFileList();
    const int wanted = Number(parameters);
    // An unreadable number arrives as -1 and fails the lower bound. An unchanged limit ends here
    // too, without saving.
    if (!options || !list || wanted < 1 || wanted > 10 || wanted == options->MaxNumberSimultaneouslyDownloads)
        return QString();
    // The old limit is kept to tell the direction after the option is overwritten. From 5 to 3 the
    // lower limit is enforced on the list, from 3 to 5 the list may start more. The new value is
    // set before either call.
    const int old = options->MaxNumberSimultaneouslyDownloads;
    options->MaxNumberSimultaneouslyDownloads = wanted;
    options->SaveOptions();
    if (wanted < old)
        list->EnforceSimultaneousLimit();
    else
        list->StartNext(false);
    return QString();
}

// ---- programs, dial-up and power ----

QString TKVInterface::RunApp(const QString& parameters)
{
    // The parameters become an argument list: no shell ever reads them.
    ShellOpenFile(Form.Window(), Tag(parameters, "app"), QProcess::splitCommand(Tag(parameters, "param")));
    return QString();
}

QString TKVInterface::ConnectRas(const QString& parameters)
{
    TMyRas* ras = Form.DialUp();
    const TProgrammOptions* options = ProgrammOptions();
    const QString connection = Tag(parameters, "connection");
    // Dial-up is not set up here as it is for the connection list; while there is none, the
    // request ends without asking for the window.
    if (!ras || !options)
        return QString();
    TDialUpForm* window = Form.DialUpWindowForDialing();
    // A visible window is left alone, so a second request does not disturb one already open.
    if (!window || window->isVisible() || connection.isEmpty())
        return QString();
    // Attempts and period are 10 each when their tag is missing or not a number.
    window->Dial(connection, ras, Number(Tag(parameters, "attempts"), 10),
                 Number(Tag(parameters, "period"), 10), options->GetCallBackNumber());
    return QString();
}

QString TKVInterface::DisconnectRas(const QString& parameters)
{
    // With automatic reconnection on, the downloads are told to pause before the line is dropped,
    // so the order of the two steps matters.
    if (ProgrammOptions() && ProgrammOptions()->AutoReconnect && DownloadFileList()) {
        QString ids;
        DownloadFileList()->PauseAll(false, false, ids);
    }
    HangUpDialUpConnections(parameters);
    return QString();
}

QString TKVInterface::Shutdown(const QString&)
{
    // The line is hung up first, while the system is still running.
    HangUpDialUpConnections(QString());
    ShutDownWindows();
    return QString();
}

QString TKVInterface::StandbyMode(const QString&)
{
    // One function serves both power requests: true asks for standby, false for hibernation.
    SuspendOrHibernate(true);
    return QString();
}

QString TKVInterface::HibernateMode(const QString&)
{
    SuspendOrHibernate(false);
    return QString();
}

QString TKVInterface::Exit(const QString&)
{
    // The host is only asked to exit; nothing is torn down here, where a plug-in's call is still
    // under way.
    Form.RequestExit();
    return QString();
}
