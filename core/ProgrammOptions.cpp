/*
 * Loads, defaults and saves the program's options and answers the engine's questions about speed
 * and sections. A table drives it: a row ties a stored key to a field and a reading rule, and
 * ReadValue, SetDefault and StoredText convert by the field's type. LoadOptions runs through the
 * table, then applies the rules that span several fields, then settles the connection type; a
 * failure on the way discards the partial result for the factory defaults. Saving goes the other
 * way through StoredValues, at once or queued. The order of these passes matters, since later ones
 * rely on fields read before.
 */
#include "core/ProgrammOptions.h"

#include "core/BrowserIntegrationSetup.h"
#include "core/HotKeys.h"
#include "core/MainWindowServices.h"
#include "core/ServiceHost.h"
#include "core/XMLFunc.h"
#include "platform/FileWriteQueue.h"
#include "platform/Registry.h"

#include <QLocale>
#include <algorithm>
#include <variant>

namespace {

using T = TProgrammOptions;
using TPartSounds = std::array<bool, 4>;
using TField = std::variant<bool T::*, int T::*, QString T::*, QChar T::*, QTime T::*, QDate T::*,
                            double T::*, TPartSounds T::*>;
using TTextDefault = QString (*)(const T&);

// How a value is read, above all what a missing (empty) value gives.
enum class TRule {
    Factory,          // the factory default
    Load,             // LoadValue
    Plain,            // a failure: the store counts as damaged
    // Unlike Factory, a text that is not a number does not mark the store for rewriting here; the
    // bad text stays until some other save replaces it.
    Fallback,         // the factory default, also for a text that is not a number
    // Applies to a missing value; a text that is not a number still gives the factory default.
    Keep,             // the field is left as it is
    ExactOne,         // a flag on only for exactly "1"
    NotZero,          // a flag off only for exactly "0"
    Stored,           // a text as stored
    DefaultWhenEmpty, // a text; empty gives the default
    Rebased,          // a path, moved to the new portable root first; empty gives the default
    HttpVersion,      // "HTTP/1.0" or "HTTP/1.1", anything else the default
    HotKey,           // trimmed; only a missing value gives the default, so a cleared key stays cleared
    SpeedPar,         // read with the connection type, not in the main pass
};

// One row of the table. The type of Field selects the conversion, while Rule refines it, so a rule
// has an effect just where the handler for that type looks at it.
struct TSetting {
    const char* Name;
    TField Field;
    TRule Rule = TRule::Factory;
    // The factory value for numbers, flags, characters and fractions. Texts take theirs from
    // TextDefault, and times and dates start from the present moment instead.
    int Default = 0;
    // A function rather than a text, because some defaults depend on the options object or on the
    // program folder, which are asked when the default is needed and not when the table is built.
    TTextDefault TextDefault = nullptr;
    // Used by the Load rule for a missing value, which may differ from the factory default:
    // UseToolButtonCaption is on in a fresh set-up (1) but off when an existing store lacks it
    // (0).
    int LoadValue = 0;
};

QString DefaultExtensions(const T& o)
{
    return o.DefaultDownloadExtensions;
}
// The program folder is joined without a separator, so it has to end in "/" for the path to come
// out right.
QString SoundFile(const char* name)
{
    return MainWindowServices()->ProgramFolder() + "Sounds/" + name;
}

// Dates are stored as a count of days from this one: "2" stands for 1 January 1900. ReadValue and
// StoredText must use the same day, or stored dates would shift with every load and save.
const QDate dayZero(1899, 12, 30);

// The settings in the order they are written. Special steps (connection type, layouts, once-only
// values) are in LoadOptions and SaveOptions.
const std::vector<TSetting>& Settings()
{
    // Built once, at the first call. The names are the keys in existing stores, so renaming one
    // loses the user's value. A new row with the Plain rule would be missing from every store
    // written before it, which counts as damage and resets all the options; Factory or Fallback
    // reads such a store without harm.
    static const std::vector<TSetting> settings = {
        {"Language", &T::Language, TRule::Stored, 0, [](const T&) { return QString("Russian"); }},
        {"UseAutoShowHideForFloatingWindow", &T::UseAutoShowHideForFloatingWindow},
        {"LaunchOnStartup", &T::LaunchOnStartup, TRule::ExactOne, 1},
        {"StartMinimizedToTray", &T::StartMinimizedToTray},
        {"ShowTrayIcon", &T::ShowTrayIcon, TRule::Factory, 1},
        {"ShowTrayIconAnimation", &T::ShowTrayIconAnimation, TRule::Factory, 1},
        {"UseMinimizeToTrayOnClose", &T::UseMinimizeToTrayOnClose, TRule::Factory, 1},
        {"UseSiteManagerContextMenu", &T::UseSiteManagerContextMenu, TRule::Factory, 1},
        {"LVColorMode", &T::LVColorMode, TRule::Factory, 2},
        {"UseToolButtonCaption", &T::UseToolButtonCaption, TRule::Load, 1, nullptr, 0},
        {"UseFTPExplorerToolButtonCaption", &T::UseFTPExplorerToolButtonCaption, TRule::Load, 1, nullptr, 0},
        {"ShowDownloadsFromSubNodes", &T::ShowDownloadsFromSubNodes},
        {"NeedQueryOnSort", &T::NeedQueryOnSort, TRule::Factory, 1},
        {"PFIndicatorResID", &T::PFIndicatorResID, TRule::Fallback, 0},
        {"ForceStartDownloadLetter", &T::ForceStartDownloadLetter, TRule::Factory, 83},
        {"IShowAddDialog", &T::IShowAddDialog, TRule::Factory, 1},
        {"IAddItemToBegin", &T::IAddItemToBegin},
        {"IShowProgressWindowOnBegin", &T::IShowProgressWindowOnBegin, TRule::Factory, 1},
        {"IAskWhenDelete", &T::IAskWhenDelete, TRule::Factory, 1},
        {"IAskWhenForceFolder", &T::IAskWhenForceFolder},
        {"IShowInfoWhenError", &T::IShowInfoWhenError},
        {"ISortByDateWhenAppStart", &T::ISortByDateWhenAppStart},
        {"IAutomaticallyDeleteDownloaded", &T::IAutomaticallyDeleteDownloaded},
        {"IUseUnreadReadMark", &T::IUseUnreadReadMark, TRule::Factory, 1},
        {"IReadType", &T::IReadType, TRule::Factory, 1},
        {"IUseByteSizes", &T::IUseByteSizes},
        {"UseSetLastCategoryFolderAsDefault", &T::UseSetLastCategoryFolderAsDefault},
        {"BaloonTrayDownloadComplete", &T::BaloonTrayDownloadComplete, TRule::Factory, 1},
        {"BaloonTrayDownloadError", &T::BaloonTrayDownloadError, TRule::Factory, 1},
        {"BaloonTrayAllDownloadComplete", &T::BaloonTrayAllDownloadComplete, TRule::Factory, 1},
        {"BaloonTrayLastNews", &T::BaloonTrayLastNews, TRule::Fallback, 1},
        {"URLClipboardMonitoring", &T::URLClipboardMonitoring, TRule::ExactOne, 1},
        {"IEInt", &T::IEInt, TRule::Plain, 1},
        {"AdvancedIEInt", &T::AdvancedIEInt},
        {"OpenCanceledURLsInBrowser", &T::OpenCanceledURLsInBrowser, TRule::Factory, 1},
        {"UseAltCtrlKeys", &T::UseAltCtrlKeys, TRule::Factory, 1},
        {"DownloadExtensions", &T::DownloadExtensions, TRule::Stored, 0, DefaultExtensions},
        {"IgnoreURLFromSites", &T::IgnoreURLFromSites, TRule::DefaultWhenEmpty, 0,
         [](const T& o) { return o.DefaultIgnoreURLFromSites; }},
        {"UseGetImgSrcForTextHtmlFiles", &T::UseGetImgSrcForTextHtmlFiles, TRule::Factory, 1},
        {"UseAskGetImgSrcForTextHtmlFiles", &T::UseAskGetImgSrcForTextHtmlFiles, TRule::Factory, 1},
        {"dontSendLinks", &T::dontSendLinks, TRule::Factory, 1},
        {"NM_dllsPath", &T::NM_dllsPath, TRule::Stored},
        {"Opera_dllPath", &T::Opera_dllPath, TRule::Stored},
        {"Chrome_dllPath", &T::Chrome_dllPath, TRule::Stored},
        {"Safari_dllPath", &T::Safari_dllPath, TRule::Stored},
        {"ConnectionType", &T::ConnectionType, TRule::Plain, 0},
        {"SpeedMode", &T::SpeedMode},
        {"ManualSpeedLimit", &T::ManualSpeedLimit},
        {"SmartType", &T::SmartType, TRule::Factory, 1},
        {"SmartPrograms", &T::SmartPrograms, TRule::DefaultWhenEmpty, 0,
         [](const T&) {
             // With DefaultWhenEmpty a list the user has emptied comes back at the next load,
             // since an empty text and a missing value read alike.
             return QString("iexplore.exe firefox.exe:80 opera.exe:80 avant.exe maxthon.exe myie.exe");
         }},
        {"SpeedModePar10", &T::SpeedModePar10, TRule::SpeedPar},
        {"SpeedModePar11", &T::SpeedModePar11, TRule::SpeedPar},
        {"SpeedModePar20", &T::SpeedModePar20, TRule::SpeedPar},
        {"SpeedModePar21", &T::SpeedModePar21, TRule::SpeedPar},
        {"UseDialUp", &T::UseDialUp},
        {"DontConnectIfOtherConnectionActive", &T::DontConnectIfOtherConnectionActive},
        {"DialUpConnectionName", &T::DialUpConnectionName, TRule::Stored},
        {"DialUpNumberRedials", &T::DialUpNumberRedials, TRule::Factory, 10},
        {"DialUpUseNumberRedialsNotLimited", &T::DialUpUseNumberRedialsNotLimited},
        {"DialUpPauseBetweenRedial", &T::DialUpPauseBetweenRedial, TRule::Load, 5, nullptr, 10},
        {"UseDialUpMinSpeed", &T::UseDialUpMinSpeed},
        {"DialUpMinSpeed", &T::DialUpMinSpeed},
        {"UseCallBack", &T::UseCallBack},
        {"CallBackNumber", &T::CallBackNumber, TRule::Stored},
        {"MaxNumberSections", &T::MaxNumberSections, TRule::Plain, 5},
        {"MaxNumberSimultaneouslyDownloads", &T::MaxNumberSimultaneouslyDownloads, TRule::Plain, 3},
        {"AntiFreezeTimerInterval", &T::AntiFreezeTimerInterval, TRule::Plain, 90},
        {"MinSectionSize", &T::MinSectionSize, TRule::Plain, 20000},
        {"MaxNumberRestartAttempt", &T::MaxNumberRestartAttempt, TRule::Plain, 50},
        {"AttemptPause", &T::AttemptPause, TRule::Plain, 10},
        {"UseErrorIgnoring", &T::UseErrorIgnoring},
        {"UseAutoGetSize", &T::UseAutoGetSize},
        {"UseCheckLastModified", &T::UseCheckLastModified},
        {"UseFileDateTimeFromServer", &T::UseFileDateTimeFromServer},
        {"UseAutoRenameFile", &T::UseAutoRenameFile, TRule::Factory, 1},
        {"UseAutoRenameFileOnDisk", &T::UseAutoRenameFileOnDisk},
        {"UseReserveDiskSpace", &T::UseReserveDiskSpace, TRule::Factory, 1},
        {"UseSearchFileInHistory", &T::UseSearchFileInHistory},
        {"UseZIP", &T::UseZIP},
        {"UseZIPFireMode", &T::UseZIPFireMode},
        {"VideoQuality", &T::VideoQuality, TRule::Fallback, 0},
        {"DefaultSaveFolder", &T::DefaultSaveFolder, TRule::Rebased, 0,
         [](const T&) { return DefaultDownloadFolder(MainWindowServices()->ProgramFolder()); }},
        {"UseSubFolderType", &T::UseSubFolderType, TRule::Factory, 1},
        {"UseUpdateDescriptIonFile", &T::UseUpdateDescriptIonFile},
        {"UseOEMForDescriptIonFile", &T::UseOEMForDescriptIonFile, TRule::Factory, 1},
        {"UseTXTDescriptionFile", &T::UseTXTDescriptionFile},
        {"UseTXTDescriptionFileOnly", &T::UseTXTDescriptionFileOnly},
        {"ShowDownloadCompleteDialog", &T::ShowDownloadCompleteDialog, TRule::Plain, 0},
        {"AutoStartAll", &T::AutoStartAll},
        {"AutoStartAllOnce", &T::AutoStartAllOnce},
        {"AutoStartAllOnInetFire", &T::AutoStartAllOnInetFire},
        {"AutoStartAllOnInetFireOnce", &T::AutoStartAllOnInetFireOnce},
        {"AutoReconnect", &T::AutoReconnect},
        {"AutoShutDown", &T::AutoShutDown, TRule::Plain, 0},
        {"AutoShutDownOnce", &T::AutoShutDownOnce},
        {"AutoHangUp", &T::AutoHangUp, TRule::Plain, 0},
        {"AutoHangUpOnce", &T::AutoHangUpOnce},
        {"AutoQuit", &T::AutoQuit},
        {"AutoQuitOnce", &T::AutoQuitOnce},
        {"UseAntivirusCheckingWhenDownload", &T::UseAntivirusCheckingWhenDownload, TRule::Keep},
        {"AntivirusFileName", &T::AntivirusFileName, TRule::Stored},
        {"AntivirusFileNameParameters", &T::AntivirusFileNameParameters, TRule::Stored},
        {"UseAntiVirusForFollowingExtentions", &T::UseAntiVirusForFollowingExtentions, TRule::Fallback, 0},
        {"AntiVirusForFollowingExtentions", &T::AntiVirusForFollowingExtentions, TRule::DefaultWhenEmpty, 0,
         [](const T&) { return QString("EXE COM DLL ZIP RAR ACE CAB SWF MSI"); }},
        {"UseAutoFU", &T::UseAutoFU, TRule::Plain, 1},
        {"FUInterval", &T::FUInterval, TRule::Plain, 5},
        {"UseLastNews", &T::UseLastNews, TRule::Fallback, 1},
        {"LastNewsPeriod", &T::LastNewsPeriod, TRule::Fallback, 12},
        {"LastNewsDateTime", &T::LastNewsDateTime, TRule::Fallback, 0},
        {"UseIEProxySettings", &T::UseIEProxySettings, TRule::Keep, 1},
        {"UseHTTPProxy", &T::UseHTTPProxy, TRule::Plain, 0},
        {"HTTPProxyServerID", &T::HTTPProxyServerID, TRule::Fallback, 0},
        {"UseFTPProxy", &T::UseFTPProxy, TRule::Plain, 0},
        {"FTPProxyServerID", &T::FTPProxyServerID, TRule::Fallback, 0},
        {"UseFTPPASVMode", &T::UseFTPPASVMode, TRule::Plain, 1},
        {"FTPSSLType", &T::FTPSSLType},
        {"UseAutoFullDownloadFTPFolder", &T::UseAutoFullDownloadFTPFolder},
        {"UseProxyLocalAddressBypass", &T::UseProxyLocalAddressBypass},
        {"ProxyBypassAddresses", &T::ProxyBypassAddresses, TRule::DefaultWhenEmpty, 0,
         [](const T&) { return QString("<local> 10.0.0.* 192.168.*.*"); }},
        {"HadAutoSetPasvMode", &T::HadAutoSetPasvMode},
        {"UserAgentIndex", &T::UserAgentIndex, TRule::Plain, 0},
        {"HTTPVer", &T::HTTPVer, TRule::HttpVersion, 0, [](const T&) { return QString("HTTP/1.0"); }},
        {"UseAutoRefferer", &T::UseAutoRefferer, TRule::Plain, 1},
        {"UseCookies", &T::UseCookies, TRule::Plain, 1},
        {"NotUseHTTPCache", &T::NotUseHTTPCache, TRule::Factory, 1},
        {"MaxNumberRestartAttemptFTPExp", &T::MaxNumberRestartAttemptFTPExp, TRule::Factory, 3},
        {"UseFreeOnExitFTPExp", &T::UseFreeOnExitFTPExp},
        {"UseSheduleForAllDownloads", &T::UseSheduleForAllDownloads},
        {"UseStartShedule", &T::UseStartShedule},
        {"SheduleMode", &T::SheduleMode},
        {"SheduleStartTime", &T::SheduleStartTime},
        {"SheduleDays", &T::SheduleDays, TRule::Stored, 0, [](const T&) { return QString("23456"); }},
        {"SheduleDate", &T::SheduleDate},
        {"UseStopShedule", &T::UseStopShedule},
        {"SheduleStopTime", &T::SheduleStopTime},
        {"ShedulerAlwaysStop", &T::ShedulerAlwaysStop, TRule::Factory, 1},
        {"SheduledShutDown", &T::SheduledShutDown},
        {"SheduledHangUp", &T::SheduledHangUp},
        {"SheduledQuit", &T::SheduledQuit},
        {"SheduledUncheckFiles", &T::SheduledUncheckFiles},
        {"UseSounds", &T::UseSounds, TRule::NotZero, 1},
        {"UsePartSounds", &T::UsePartSounds},
        {"SndAddDownload", &T::SndAddDownload, TRule::Rebased, 0,
         [](const T&) { return SoundFile("add.wav"); }},
        {"SndFileCompleted", &T::SndFileCompleted, TRule::Rebased, 0,
         [](const T&) { return SoundFile("done.wav"); }},
        {"SndAllDone", &T::SndAllDone, TRule::Rebased, 0, [](const T&) { return SoundFile("alldone.wav"); }},
        {"SndError", &T::SndError, TRule::Rebased, 0, [](const T&) { return SoundFile("error.wav"); }},
        {"OpenCloseHK", &T::OpenCloseHK, TRule::HotKey},
        {"StartStopHK", &T::StartStopHK, TRule::HotKey},
        {"MaxSpHK", &T::MaxSpHK, TRule::HotKey},
        {"MedSpHK", &T::MedSpHK, TRule::HotKey},
        {"LowSpHK", &T::LowSpHK, TRule::HotKey},
        {"AutoSpHK", &T::AutoSpHK, TRule::HotKey},
        {"ManSpHK", &T::ManSpHK, TRule::HotKey},
        {"UseHistory", &T::UseHistory, TRule::Factory, 1},
        {"ShowHistoryByDateAdded", &T::ShowHistoryByDateAdded},
        {"MaxNumberRecordsInHistory", &T::MaxNumberRecordsInHistory, TRule::Factory, 3000},
        {"UseFilterMode", &T::UseFilterMode, TRule::Factory, 1},
        {"UseFilterModeImp", &T::UseFilterModeImp},
        {"UseFilterModeGroup", &T::UseFilterModeGroup},
        {"UseFilterModeFTP", &T::UseFilterModeFTP, TRule::Factory, 1},
        {"UseFilterModeZIP", &T::UseFilterModeZIP},
        {"UseFilterModeFTPExp", &T::UseFilterModeFTPExp},
        {"CDownloadExtensions", &T::CDownloadExtensions, TRule::DefaultWhenEmpty, 0, DefaultExtensions},
        {"ZIPDownloadExtensions", &T::ZIPDownloadExtensions, TRule::DefaultWhenEmpty, 0, DefaultExtensions},
        {"FTPExpDownloadExtensions", &T::FTPExpDownloadExtensions, TRule::DefaultWhenEmpty, 0,
         DefaultExtensions},
        {"UseListViewGridLines", &T::UseListViewGridLines, TRule::Factory, 1},
    };
    return settings;
}

// --- Stored forms ---------------------------------------------------------------------------------

// Times are written as "hh:mm:ss"; older stores may hold the user's locale form, which is read as well.
bool ParseTime(const QString& text, QTime& time)
{
    // The fixed forms are tried before the locale's, so a time written by StoredText reads the
    // same whatever the user's locale is. A single "h" also takes two digits: "7:05:00" and
    // "07:05:00" are equal.
    for (const char* format : {"h:mm:ss", "h:mm"}) {
        time = QTime::fromString(text, format);
        if (time.isValid())
            return true;
    }
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        time = QLocale::system().toTime(text, type);
        if (time.isValid())
            return true;
    }
    // At this point `time` holds an invalid time; the caller has to set it.
    return false;
}

// Numbers with a fraction are written with "."; the user's decimal separator is read as well.
bool ParseDouble(const QString& text, double& value)
{
    bool ok = false;
    // The "." form goes first, as it is the one written: "1.5" must not be taken for a grouped
    // number in a locale that uses "." between thousands. When both attempts fail, `value` is 0
    // and the caller replaces it.
    value = text.toDouble(&ok);
    if (!ok)
        value = QLocale::system().toDouble(text, &ok);
    return ok;
}

QString FolderPart(const QString& path)
{
    // Both separators count, whichever comes last. The folder keeps its separator: "C:/a/x.dll"
    // gives "C:/a/", and a bare file name gives an empty text.
    const qsizetype at = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return at < 0 ? QString() : path.left(at + 1);
}

// Joins several lambdas into one callable, so that std::visit picks the one whose parameter
// matches the field's type. A type added to TField without a lambda in each visit does not
// compile.
template <typename... F> struct TOverloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14).
template <typename... F> TOverloaded(F...) -> TOverloaded<F...>;

// --- Reading --------------------------------------------------------------------------------------

// Reads values and records the first failure of the store itself (a value it cannot give, a required
// value missing); once failed, the rest of the pass is skipped by the caller, and the settings fall back to
// the factory defaults. One value that is not a number takes its own default and costs no other value.
class TReader {
public:
    // Holds a reference, so the store must outlive the reader. LoadOptions uses one reader for the
    // whole pass, which lets the flags collect over all the values.
    explicit TReader(T3RKRegistry& registry) : Store(registry) {}

    QString Raw(const QString& name)
    {
        bool ok = true;
        const QString value = Store.ReadSetting(name, false, &ok);
        // A failure sticks: a later value that reads well does not clear it.
        Failed = Failed || !ok;
        return value;
    }
    // False, and `value` left as it is, for a text that is not a number; the store is written again.
    bool Number(const QString& text, int& value)
    {
        if (SettingsStrToInt(text, value))
            return true;
        // LoadOptions sees this at the end and saves, so that the default replaces the bad text in
        // the store.
        Mended = true;
        return false;
    }
    void Fail() { Failed = true; }

    T3RKRegistry& Store;
    bool Failed = false;
    bool Mended = false; // a value was replaced by its default
    // Set when UseIEProxySettings has no stored value; ApplyLoadedRules then derives the option
    // from the HTTP proxy setting.
    bool IEProxyMissing = false;
};

// Turns a stored text into a number under the row's rule. DialUpPauseBetweenRedial shows the three
// ways: "7" gives 7, a missing value gives the load value 10, and "abc" gives the factory default
// 5 and marks the store for rewriting. `current` matters for the Keep rule alone.
int NumberOf(TReader& reader, const TSetting& s, const QString& text, int current)
{
    if (text.isEmpty()) {
        // The return below still gives a value, but the caller drops the whole pass once the
        // reader has failed.
        if (s.Rule == TRule::Plain)
            reader.Fail();
        return s.Rule == TRule::Load ? s.LoadValue : s.Rule == TRule::Keep ? current : s.Default;
    }
    int value = s.Default;
    // Converts directly instead of through the reader, so that a bad text is tolerated without
    // setting Mended.
    if (s.Rule == TRule::Fallback)
        return SettingsStrToInt(text, value) ? value : s.Default;
    return reader.Number(text, value) ? value : s.Default;
}

// The hot keys' defaults live with the hot-key table.
QString DefaultText(const T& o, const TSetting& s)
{
    // The table finds a hot key by its field, so a row with the HotKey rule must point to a text
    // field; std::get throws for any other type.
    if (s.Rule == TRule::HotKey)
        return DefaultHotKeyText(std::get<QString T::*>(s.Field));
    return s.TextDefault ? s.TextDefault(o) : QString();
}

QString TextOf(const TProgrammOptions& options, const TSetting& s, const QString& text)
{
    // Worked out before the switch even where the rule does not use it. For Stored rows it goes
    // unused: a missing Language loads as an empty text, while SetDefaults gives "Russian".
    const QString fallback = DefaultText(options, s);
    switch (s.Rule) {
    case TRule::DefaultWhenEmpty:
        return text.isEmpty() ? fallback : text;
    case TRule::Rebased: {
        QString path = text;
        // Changes `path` in place and depends on KVDLast, which ReadAll fetches before the first
        // row.
        RebasePortablePath(path);
        return path.isEmpty() ? fallback : path;
    }
    case TRule::HttpVersion:
        return (text == "HTTP/1.0" || text == "HTTP/1.1") ? text : fallback;
    case TRule::HotKey:
        // The test for empty comes before the trim. A cleared key is stored as one blank, which is
        // not empty here and trims to no key; trimming first would bring the default back.
        return text.isEmpty() ? fallback : text.trimmed();
    default:
        return text;
    }
}

// Reads one row into its field. Failures and repairs are not returned but gathered in the reader,
// which the caller checks after the row.
void ReadValue(T& o, TReader& reader, const TSetting& s)
{
    // ReadConnectionType reads these, since a missing or bad one is judged together with the
    // connection type.
    if (s.Rule == TRule::SpeedPar)
        return;
    const QString text = reader.Raw(s.Name);
    std::visit(TOverloaded{
                   [&](bool T::*f) {
                       // The two exact rules differ on a missing or odd text: ExactOne gives off,
                       // NotZero gives on. Under the other rules any number but zero is on, so "2"
                       // is on as well.
                       if (s.Rule == TRule::ExactOne)
                           o.*f = text == "1";
                       else if (s.Rule == TRule::NotZero)
                           o.*f = text != "0";
                       else
                           o.*f = NumberOf(reader, s, text, o.*f) != 0;
                       // UseIEProxySettings stands before UseHTTPProxy in the table, so the choice
                       // cannot be made yet; the gap is noted for ApplyLoadedRules.
                       reader.IEProxyMissing =
                           reader.IEProxyMissing || (f == &T::UseIEProxySettings && text.isEmpty());
                   },
                   [&](int T::*f) { o.*f = NumberOf(reader, s, text, o.*f); },
                   [&](QString T::*f) { o.*f = TextOf(o, s, text); },
                   [&](QChar T::*f) { o.*f = QChar(char16_t(NumberOf(reader, s, text, 0))); },
                   [&](QTime T::*f) {
                       // ParseTime writes to the field even when it fails, so the current time
                       // must be set afterwards. A missing time is normal and leaves Mended alone;
                       // an unreadable one asks for a rewrite.
                       if (!text.isEmpty() && ParseTime(text, o.*f))
                           return;
                       o.*f = QTime::currentTime();
                       reader.Mended = reader.Mended || !text.isEmpty();
                   },
                   [&](QDate T::*f) {
                       int days = 0;
                       // A missing or unreadable date gives today and does not mark the store for
                       // rewriting.
                       o.*f = SettingsStrToInt(text, days) ? dayZero.addDays(days) : QDate::currentDate();
                   },
                   [&](double T::*f) {
                       if (!ParseDouble(text, o.*f))
                           o.*f = s.Default;
                   },
                   [&](TPartSounds T::*f) {
                       // One digit for each of the four sounds: "1011" turns the second off. A
                       // missing value turns all on, but positions beyond the end of a short text
                       // are off, so "11" leaves the last two off.
                       for (int k = 0; k < 4; ++k)
                           (o.*f)[k] = text.isEmpty() || text.mid(k, 1) == "1";
                   },
               },
               s.Field);
}

// Gives one field its factory value without touching the store. It must agree with what ReadValue
// gives for a missing Factory value, or a fresh set-up and a store lacking the key would differ.
void SetDefault(T& o, const TSetting& s)
{
    // SetDefaults fills these afterwards by applying the connection type.
    if (s.Rule == TRule::SpeedPar)
        return;
    std::visit(TOverloaded{
                   [&](bool T::*f) { o.*f = s.Default != 0; },
                   [&](int T::*f) { o.*f = s.Default; },
                   [&](QString T::*f) { o.*f = DefaultText(o, s); },
                   [&](QChar T::*f) { o.*f = QChar(char16_t(s.Default)); },
                   [&](QTime T::*f) { o.*f = QTime::currentTime(); },
                   [&](QDate T::*f) { o.*f = QDate::currentDate(); },
                   [&](double T::*f) { o.*f = s.Default; },
                   [&](TPartSounds T::*f) { (o.*f).fill(true); },
               },
               s.Field);
}

// The inverse of ReadValue: what it writes has to read back as the same value. The SpeedPar rows
// are not skipped here, so the four speed parameters are saved with the rest.
QString StoredText(const T& o, const TSetting& s)
{
    return std::visit(TOverloaded{
                          [&](bool T::*f) { return QString(o.*f ? "1" : "0"); },
                          [&](int T::*f) { return QString::number(o.*f); },
                          // An empty hot key is written as one blank: a missing value would bring the
                          // default back at the next start.
                          [&](QString T::*f) {
                              return (s.Rule == TRule::HotKey && (o.*f).isEmpty()) ? QString(" ") : o.*f;
                          },
                          [&](QChar T::*f) { return QString::number((o.*f).unicode()); },
                          [&](QTime T::*f) { return (o.*f).toString("hh:mm:ss"); },
                          [&](QDate T::*f) { return QString::number(dayZero.daysTo(o.*f)); },
                          [&](double T::*f) { return QString::number(o.*f, 'g', 15); },
                          [&](TPartSounds T::*f) {
                              QString text;
                              for (bool on : o.*f)
                                  text += on ? '1' : '0';
                              return text;
                          },
                      },
                      s.Field);
}

// The fields that a manual reset takes from the store again, so that the browser plug-ins'
// recorded places survive it.
const std::pair<const char*, QString T::*> pluginFolders[] = {{"NM_dllsPath", &T::NM_dllsPath},
                                                              {"Opera_dllPath", &T::Opera_dllPath},
                                                              {"Chrome_dllPath", &T::Chrome_dllPath},
                                                              {"Safari_dllPath", &T::Safari_dllPath}};
// ReadConnectionType walks this list twice and matches the texts to the fields by position.
const std::pair<const char*, int T::*> speedParameters[] = {{"SpeedModePar10", &T::SpeedModePar10},
                                                            {"SpeedModePar11", &T::SpeedModePar11},
                                                            {"SpeedModePar20", &T::SpeedModePar20},
                                                            {"SpeedModePar21", &T::SpeedModePar21}};

// Settles the options that depend on more than one field or on the machine. It runs after the
// whole table has been read, as it needs final values.
void ApplyLoadedRules(T& o, const TReader& reader)
{
    // A portable copy runs without the browser integration, whatever the store says.
    if (PortableMode)
        o.IEInt = false;
    if (o.AdvancedIEInt)
        o.OpenCanceledURLsInBrowser = false;
    // With no stored choice, the system's proxy settings are used unless the user has an HTTP
    // proxy of their own switched on.
    if (reader.IEProxyMissing)
        o.UseIEProxySettings = !o.UseHTTPProxy;
    // The index comes from the store and may lie outside the list. It must be corrected before the
    // next line uses it, and entry 0 always exists.
    if (o.UserAgentIndex < 0 || o.UserAgentIndex >= static_cast<int>(o.UserAgents.size()))
        o.UserAgentIndex = 0;
    o.UserAgent = o.UserAgents[o.UserAgentIndex];
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    const bool band = machine.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar") &&
                      !machine.ReadString("{AF630916-6D0D-4BBD-B187-54389ED9374F}").isEmpty();
    // The browser extension's toolbar button takes the same samples, through its host.
    o.IsToolbarInstalled =
        band || (o.NM_dllsPath + o.Chrome_dllPath + o.Opera_dllPath).contains(HostManifestFileName);
}

// Brings the connection type to the present numbering, asks for it when there is none, and then
// reads or derives the four speed parameters. `changed` is set when the result has to be written
// back.
void ReadConnectionType(T& o, TReader& reader, bool& changed)
{
    const QString numbering = reader.Raw("isNewConnectionType");
    // StoredValues writes "2" under this name, so a store is converted once. Without that mark the
    // mapping would run again at each start: an old type 4 becomes 2, and a second pass would make
    // it 1.
    if (o.ConnectionType > 0 && (numbering.isEmpty() || numbering == "1")) {
        // The first lists numbered the types differently: several old types became one.
        static const int oldToNew[] = {0, 1, 1, 1, 2, 3, 3, 5, 5, 6};
        // Types beyond the end of the list keep their number.
        if (o.ConnectionType < static_cast<int>(std::size(oldToNew)))
            o.ConnectionType = oldToNew[o.ConnectionType];
        changed = true;
    }
    // The user is asked when no type is known. Closing the question without OK leaves `changed` as
    // it was, so the question can come again at the next start.
    if (o.ConnectionType <= 0 && o.ChooseConnectionType() == mrOk)
        changed = true;
    o.UpdateConnectionSpeed();
    // After a change of type the stored parameters belong to the old one and must not be read. A
    // missing first parameter is taken to mean that none was stored yet, so all are derived.
    if (changed || reader.Raw("SpeedModePar10").isEmpty()) {
        o.ApplyConnectionType();
        return;
    }
    // A parameter that is not a number takes the connection type's own value; a missing one is damage.
    QStringList texts;
    int value = 0;
    // All four texts are fetched before any field is written, so that a gap is noticed first. The
    // first one is present here, so another one missing means a damaged store.
    for (const auto& [name, field] : speedParameters) {
        texts << reader.Raw(name);
        if (texts.last().isEmpty())
            reader.Fail();
    }
    if (reader.Failed)
        return;
    // One bad text is enough to apply the type's values to all four. The loop below then puts the
    // readable ones back over them, so just the bad ones keep the type's value, and Number marks
    // the store for rewriting.
    if (!std::all_of(texts.begin(), texts.end(),
                     [&](const QString& t) { return SettingsStrToInt(t, value); }))
        o.ApplyConnectionType();
    for (int k = 0; k < static_cast<int>(std::size(speedParameters)); ++k)
        reader.Number(texts[k], o.*speedParameters[k].second);
}

// Runs the whole reading pass and gives false at the first damage. The object is then partly
// filled, and the caller must reset it.
bool ReadAll(T& o, TReader& reader, bool& changed)
{
    // The previous portable root must be known before the stored paths are re-based.
    KVDLast = reader.Raw("KVDLast");
    // Checked after each row so that nothing more is read from a store that has failed.
    for (const TSetting& s : Settings()) {
        ReadValue(o, reader, s);
        if (reader.Failed)
            return false;
    }
    ApplyLoadedRules(o, reader);
    ReadConnectionType(o, reader, changed);
    if (reader.Failed)
        return false;
    // The column layouts come last, once the options are known to be good.
    o.LoadListColumns();
    o.LoadHistoryColumns();
    o.LoadLogColumns();
    o.LoadFTPExplorerColumns();
    return true;
}

} // namespace

// --- The object -----------------------------------------------------------------------------------

TProgrammOptions::TProgrammOptions()
    : Registry(std::make_unique<T3RKRegistry>("Kelvane", IniFileName, PortableMode)),
      DefaultDownloadExtensions(
          "EXE ZIP RAR ARJ Z GZ LZH GZIP TAR MP3 AVI MPG MPEG QT PLJ ASF WMA WMV MOV MKV "
          "TIF TIFF BIN ACE ISO WAV VQF OGG MPE MPA RAM 7Z"),
      // Links to the system's package update servers are left to the system.
      DefaultIgnoreURLFromSites("deb.debian.org .security.debian.org")
{
    // The list must be there before LoadOptions or SetDefaults, which both pick an agent from it.
    // The options themselves are not loaded here; that takes a call of LoadOptions.
    BuildUserAgents();
    LoadConnectionTypes();
    // A starting value. CurrentSpeedLimit uses this field in mode 4 when no manual limit is set.
    ConnectionSpeed = 7000;
}

TProgrammOptions::~TProgrammOptions() = default;

QString TProgrammOptions::ProgramFolder() const
{
    return MainWindowServices()->ProgramFolder();
}

void TProgrammOptions::BuildUserAgents()
{
    // The browser agents name a system the servers know; there is no system version to report here.
    const QString os = "Windows NT 10.0";
    // The store keeps the position, not the text, so changing the order would change the agent
    // users have chosen. New entries belong at the end; entry 8 is filled below by its number.
    UserAgents = {"Kelvane",
                  "Mozilla/4.0 (compatible; MSIE 7.0; " + os + ")",
                  "Mozilla/4.0 (compatible; MSIE 6.0; " + os + ")",
                  "Mozilla/4.0 (compatible; MSIE 5.01; " + os + ")",
                  "Mozilla/5.0 (Windows; U; " + os + "; ru; rv:1.9.0.3) Gecko/2008092417 Firefox/3.0.4",
                  "Mozilla/4.7 (" + os + ")",
                  "Opera/9.50 (" + os + "; U)",
                  QString(),
                  QString()};
    TRegistry registry(TRootKey::HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings")) {
        QString agent = registry.ReadString("User Agent");
        // The system's own text may name just "Win32"; those five characters give way to the same
        // system name as above. "(x; Win32)" becomes "(x; Windows NT 10.0)".
        const qsizetype at = agent.indexOf("Win32");
        if (at >= 0)
            agent.replace(at, 5, os);
        // Without the registry key this entry stays empty.
        UserAgents[8] = agent;
        registry.CloseKey();
    }
}

// Puts every option at its factory value. With `keep`, for a reset the user asked for, the
// language, the plug-in paths, the column layouts and the grid lines are taken from the store
// again. It changes the object alone; the caller saves.
void TProgrammOptions::SetDefaults(bool keep)
{
    const QString keptLanguage = keep ? Registry->ReadSetting("Language") : QString();
    // The factory paths start from the present program folder, so no earlier portable root applies
    // any more.
    KVDLast.clear();
    for (const TSetting& s : Settings())
        SetDefault(*this, s);
    if (keep)
        Language = keptLanguage;
    // These two override the table, which has both on: a portable copy must not hook itself into
    // the system. For the same reason the logon entry below is left alone in portable mode.
    LaunchOnStartup = !PortableMode;
    IEInt = !PortableMode;
    if (!PortableMode)
        MainWindowServices()->SetRunAtLogon(LaunchOnStartup);
    for (const auto& [name, field] : pluginFolders)
        this->*field = keep ? Registry->ReadSetting(name) : QString();
    // The type is cleared before the question. Its answer is not tested here, as the speed and the
    // parameters have to be set for whatever type results.
    ConnectionType = 0;
    ChooseConnectionType();
    UpdateConnectionSpeed();
    ApplyConnectionType();
    UserAgent = UserAgents[0];
    LoadListColumns(!keep);
    LoadHistoryColumns(!keep);
    LoadLogColumns(!keep);
    LoadFTPExplorerColumns(!keep);
    if (keep) {
        const QString gridLines = Registry->ReadSetting("UseListViewGridLines");
        int value = 1;
        // The grid lines are off only for a stored number equal to zero; a missing or unreadable
        // value turns them on.
        UseListViewGridLines = !SettingsStrToInt(gridLines, value) || value != 0;
    }
}

// Fills the object from the store, or sets it up afresh. On every path the object ends with usable
// options, and the store is written when they differ from what was read.
void TProgrammOptions::LoadOptions()
{
    bool readOk = true;
    const QString sections = Registry->ReadSetting("MaxNumberSections", false, &readOk);
    const QString manualReset = Registry->ReadSetting("IsManualReset", false, &readOk);
    // Every save writes MaxNumberSections, so its absence means that no options were saved yet.
    // IsManualReset, with any text in it, asks for a reset; a store that cannot be read is treated
    // like a new one.
    if (sections.isEmpty() || !manualReset.isEmpty() || !readOk) {
        // The request is cleared before the reset, or it would repeat at each start.
        if (!manualReset.isEmpty())
            Registry->WriteSetting("IsManualReset", QString());
        SetDefaults(!manualReset.isEmpty());
        // The views are kept as they are, since the widths on screen are not the user's latest
        // choice while the options are being loaded.
        SaveOptions(true);
        return;
    }
    TReader reader(*Registry);
    bool changed = false;
    if (!ReadAll(*this, reader, changed)) {
        // Nothing is kept here, unlike in a manual reset, because the store's contents are in
        // doubt.
        SetDefaults(false);
        changed = true;
    }
    // An intact store is left unwritten, so a normal start costs no write.
    if (changed || reader.Mended)
        SaveOptions(true);
}

// --- Writing --------------------------------------------------------------------------------------

bool TProgrammOptions::SaveOptions(bool keepViews)
{
    if (!Registry)
        return false;
    // The values are gathered before the wait below, so they show the options as they were at the
    // call.
    const QList<QPair<QString, QString>> values = StoredValues(keepViews);
    // A save still queued by SaveOptionsLater must not land after this one.
    FileWriteQueue().WaitForIdle();
    // One replace of the store file for the whole save, not one per value.
    const bool written = Registry->WriteSettings(values);
    // The other parts are told after the write, and also when it failed, since the options in
    // memory hold either way. The result tells the caller about the write alone.
    if (MainWindowServices()->IsPresent())
        MainWindowServices()->BroadcastSettingsChanged();
    return written;
}

// Queues a save and returns without a result. Column widths are taken from the screen, as in
// SaveOptions(false).
void TProgrammOptions::SaveOptionsLater()
{
    if (!Registry)
        return;
    // The texts are built now, so a change made to the options after this call needs a save of its
    // own.
    Registry->WriteSettingsLater(StoredValues(false));
    if (MainWindowServices()->IsPresent())
        MainWindowServices()->BroadcastSettingsChanged();
}

// Builds the full list of names and texts for one save. It is not const: it brings UserAgent into
// line with the chosen index and, unless `keepViews` is set, takes the column widths from the
// screen into the object.
QList<QPair<QString, QString>> TProgrammOptions::StoredValues(bool keepViews)
{
    // An index outside the list leaves the agent as it was.
    if (UserAgentIndex >= 0 && UserAgentIndex < static_cast<int>(UserAgents.size()))
        UserAgent = UserAgents[UserAgentIndex];
    QList<QPair<QString, QString>> values;
    // The extra room is for the values added after the table; it saves reallocations and is no
    // limit.
    values.reserve(static_cast<qsizetype>(Settings().size()) + 16);
    for (const TSetting& s : Settings())
        values.append({QString(s.Name), StoredText(*this, s)});
    // Marks the connection type as already in the present numbering, so that ReadConnectionType
    // does not convert it again.
    values.append({QString("isNewConnectionType"), QString("2")});
    AddPluginFolderValues(values);
    IMainWindowServices* mainWindow = MainWindowServices();
    if (mainWindow->IsPresent()) {
        // The list and the history take turns in the window, so the layout of the one shown is
        // written. The other one's values are not in the list.
        const TLayoutKind viewLayout =
            mainWindow->IsHistoryShown() ? TLayoutKind::History : TLayoutKind::List;
        for (TLayoutKind kind : {viewLayout, TLayoutKind::Log}) {
            if (!keepViews)
                TakeLayoutWidths(kind);
            LayoutValues(kind, values);
        }
    }
    return values;
}

// Adds values derived from the plug-in paths under names of their own. LoadOptions does not read
// them back; the table's rows hold the source.
void TProgrammOptions::AddPluginFolderValues(QList<QPair<QString, QString>>& values) const
{
    if (!NM_dllsPath.isEmpty() && !NM_dllsPath.startsWith('|')) {
        // The folders are joined with "|" and may end in one: "C:/a|C:/b|" gives npdll0 "C:/a" and
        // npdll1 "C:/b". The last piece is empty in that case and is dropped, or it would get a
        // number too.
        QStringList folders = NM_dllsPath.split('|');
        if (folders.last().isEmpty())
            folders.removeLast();
        for (qsizetype k = 0; k < folders.size(); ++k)
            values.append({"npdll" + QString::number(k), folders[k]});
    }
    // Written in any case, also empty, so that a path given up does not leave its old folder
    // behind.
    values.append({"Opera_dllPathI", FolderPart(Opera_dllPath)});
}

// --- Questions of the engine ----------------------------------------------------------------------

int TProgrammOptions::CurrentSpeedLimit() const
{
    switch (SpeedMode) {
    case 1:
        return SpeedModePar10;
    case 2:
        return SpeedModePar20;
    case 3:
        return MainWindowServices()->IsUserActive() ? SpeedModePar20 : UnlimitedSpeed;
    case 4:
        // A manual limit of 0 means that none was entered, and the speed of the connection stands
        // in for it.
        return ManualSpeedLimit != 0 ? ManualSpeedLimit : ConnectionSpeed;
    default:
        return UnlimitedSpeed;
    }
}

// Gives the number of sections that goes with the speed limit above; `plain` asks for the user's
// own setting whatever the mode is.
int TProgrammOptions::CurrentMaxSections(bool plain) const
{
    if (plain)
        return MaxNumberSections;
    switch (SpeedMode) {
    case 1:
        return SpeedModePar11;
    case 2:
        return SpeedModePar21;
    case 3:
        return MainWindowServices()->IsUserActive() ? SpeedModePar21 : MaxNumberSections;
    case 4:
        // The lower threshold must be tested first. With SpeedModePar20 at 3000 and SpeedModePar10
        // at 10000, a limit of 2000 gives SpeedModePar21, 8000 gives SpeedModePar11, and 20000
        // gives MaxNumberSections.
        if (ManualSpeedLimit <= SpeedModePar20)
            return SpeedModePar21;
        return ManualSpeedLimit <= SpeedModePar10 ? SpeedModePar11 : MaxNumberSections;
    default:
        return MaxNumberSections;
    }
}

QString TProgrammOptions::GetCallBackNumber() const
{
    // The number stays stored while the option is off; callers see an empty text then.
    return UseCallBack ? CallBackNumber : QString();
}

TProgrammOptions* ProgrammOptions()
{
    // Gives the pointer the service host holds at the moment. Nothing is created here, and the
    // caller does not own it.
    return ServiceHost().Options;
}
