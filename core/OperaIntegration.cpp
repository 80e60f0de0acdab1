/*
 * Puts download items and the plug-in into Opera installations, and takes them out again, by
 * editing Opera's menu and settings files as lines of text. SetupOperaPlugin drives both:
 * installing finds Opera folders through the registry or asks for one, adds menu items, copies the
 * plug-in and enters the copy's path for the download types. Removal works back from the path kept
 * in Opera_dllPath. Folder strings must end in a slash, since file names are appended directly,
 * and texts must go through Raw before they meet a file's lines.
 */
#include "core/OperaIntegration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "platform/Registry.h"

using namespace BrowserSetup;

namespace {

constexpr int ShellAppData = 26, ShellProfile = 40;
const QString OperaKey = QStringLiteral("\\SOFTWARE\\Opera Software");
const QString LinkItem = QStringLiteral("Закачать при помощи Kelvane");
const QString AllItem = QStringLiteral("Закачать ВСЕ при помощи Kelvane");
const QString Separator = QStringLiteral("--------------------9");
const QString DownloadsSubmenu = QStringLiteral("Submenu, 22235,");
const char* const OperaPrograms[] = {"opera.exe", "opera7.exe", "opera"};

// The download types the plug-in claims in Opera, with the extensions Opera shows for them.
const std::pair<const char*, const char*> OperaFileTypes[] = {
    {"video/divx", "divx,div"},
    {"video/x-ms-wm", "wm"},
    {"video/x-ms-wmv", "wmv"},
    {"video/x-ms-wmx", "wmx"},
    {"video/quicktime", "nope"},
    {"video/x-mpeg", "nope"},
    {"video/mpeg", "mpg,mpeg"},
    {"video/msvideo", "avi"},
    {"video/x-msvideo", "avi"},
    {"audio/x-mpeg", "nope"},
    {"audio/x-ms-wma", "wma"},
    {"audio/mp3", "nope"},
    {"audio/x-mpeg", "nope"},
    {"audio/mpeg", "mp3,mp2"},
    {"application/rar", "rar"},
    {"application/arj", "arj"},
    {"application/x-tar", "gz"},
    {"application/x-msdos-program", "exe"},
    {"application/x-rar-compressed", "rar"},
    {"application/x-zip-compressed", "zip"},
    {"application/octet-stream", "exe"},
    {"application/zip", "zip"},
    {"application/x-compressed", "rar"},
    {"application/x-msdownload", "exe"},
};

// A text file as lines; the line breaks it had are kept when it is written back. Its bytes are held one
// to one as Latin-1 characters, so that a settings file in an older encoding than UTF-8 goes back byte for
// byte; the texts the program puts in are turned into UTF-8 first (Raw). It is replaced whole, never left
// cut short by a failed write.
struct TTextFile {
    QString Path;
    QStringList Lines;
    QString Break = QStringLiteral("\n");

    bool Read()
    {
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        // One CRLF anywhere makes CRLF the break for the whole file on writing. A final break
        // yields an empty last line, so "a\r\nb\r\n" is held as "a", "b", "" and joins back to the
        // same bytes.
        if (bytes.contains("\r\n"))
            Break = QStringLiteral("\r\n");
        Lines = QString::fromLatin1(bytes).split(QRegularExpression("\r?\n"));
        return true;
    }
    bool Write() const
    {
        QSaveFile file(Path);
        // A folder the user may not write to (the browser's own) still lets the file itself be rewritten.
        file.setDirectWriteFallback(true);
        return file.open(QIODevice::WriteOnly) && file.write(Lines.join(Break).toLatin1()) >= 0 &&
               file.commit();
    }
};

// Turns each UTF-8 byte into one character, the form in which lines are held: "З" becomes the two
// characters D0 97, which toLatin1 in Write turns back into those bytes. Without it Cyrillic text
// would be lost there; applied twice, it would be encoded twice.
QString Raw(const QString& text)
{
    return QString::fromLatin1(text.toUtf8());
}

qsizetype FindLine(const QStringList& lines, const QString& line, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    return -1;
}

QString LastComponent(const QString& folder)
{
    return QDir(folder).dirName();
}

// The menu files of that Opera: the program's own, then the user's profile menus.
QStringList OperaMenuFiles(const QString& folder)
{
    const QString appData = GetSpecialFolder(ShellAppData) + "Opera/";
    const QString name = LastComponent(folder);
    QStringList menus;
    for (const QString& dir :
         {appData + "Opera7/profile/menu/", appData + name + "/profile/menu/", appData + name + "/menu/"}) {
        const QStringList found = QDir(dir).entryList({"*.ini"}, QDir::Files, QDir::Name);
        if (found.isEmpty())
            continue;
        for (const QString& file : found)
            if (file.toLower().contains("_menu"))
                menus << dir + file;
        // The first folder that holds an .ini file ends the search, even if none of its names
        // contains "_menu".
        break;
    }
    return QStringList{folder + "ui/standard_menu.ini",
                       GetSpecialFolder(ShellProfile) +
                           "Local Settings/VirtualStore/Program Files (x86)/Opera/ui/standard_menu.ini",
                       folder + "defaults/standard_menu.ini"} +
           menus;
}

QString ItemKey(const QString& text)
{
    return "Item, \"" + text + "\"";
}

QString RunProgram(const QString& action, const QString& parameter)
{
    return action + ", \"" + QCoreApplication::applicationFilePath() + "\",\"" + parameter + "\"";
}

// SetOperaMenuItem on the raw lines of a menu file.
void SetItem(QStringList& lines, const QString& section, const QString& key, bool remove,
             const QString& anchor, const QString& value)
{
    SetOperaMenuItem(lines, Raw(section), Raw(key), remove, Raw(anchor), Raw(value));
}

// Separators go in first because the items are anchored to them. Each new item lands directly
// below its anchor, so the one added last stands highest: a fresh "Link Popup Menu" gets
// separator, LinkItem, AllItem. On a second run the keys are found and their lines rewritten in
// place, so nothing is doubled.
void AddMenuItems(QStringList& lines)
{
    // The downloads submenu, in whichever section it appears, decides how the parameters are
    // parted: by spaces with it, by "|" without it.
    const bool hasSubmenu = std::any_of(lines.begin(), lines.end(),
                                        [](const QString& line) { return line.contains(DownloadsSubmenu); });
    const QString link = RunProgram("Execute program", hasSubmenu ? "%l %u" : "%l|%u");
    const QString all = RunProgram("Execute program", hasSubmenu ? "ALL %u %s" : "ALL|%u|%s");
    const QString copy = RunProgram("Copy link & Execute program", "%c");
    for (const char* section : {"Link Popup Menu", "Image Link Popup Menu", "Image Popup Menu"})
        SetItem(lines, section, Separator, false, DownloadsSubmenu, QString());
    SetItem(lines, "Document Popup Menu", Separator, false, "Item, 50995", QString());
    for (const char* section :
         {"Link Popup Menu", "Image Link Popup Menu", "Image Popup Menu", "Document Popup Menu"})
        SetItem(lines, section, ItemKey(AllItem), false, Separator, all);
    SetItem(lines, "Link Popup Menu", ItemKey(LinkItem), false, Separator, link);
    SetItem(lines, "Image Link Popup Menu", ItemKey(LinkItem), false, Separator, copy);
}

void RemoveMenuItems(QStringList& lines)
{
    for (const char* section :
         {"Link Popup Menu", "Image Link Popup Menu", "Image Popup Menu", "Document Popup Menu"})
        SetItem(lines, section, ItemKey(AllItem), true, QString(), QString());
    for (const char* section : {"Link Popup Menu", "Image Link Popup Menu"})
        SetItem(lines, section, ItemKey(LinkItem), true, QString(), QString());
}

// Files that are absent or unreadable are passed over, never created. The result of the write is
// not reported, so a file that cannot be written does not stop the rest.
void EditMenuFiles(const QString& folder, void (*edit)(QStringList&))
{
    for (const QString& path : OperaMenuFiles(folder)) {
        TTextFile file{path, {}};
        if (!QFileInfo::exists(path) || !file.Read())
            continue;
        edit(file.Lines);
        file.Write();
    }
}

// The settings files of that Opera that may list download types.
QStringList OperaSettingsFiles(const QString& folder)
{
    const QString appData = GetSpecialFolder(ShellAppData) + "Opera/";
    const QString name = LastComponent(folder);
    return {folder + "profile/opera6.ini",
            folder + "opera6.ini",
            folder + "opera.ini",
            appData + "Opera7/profile/opera6.ini",
            appData + name + "/profile/opera6.ini",
            appData + name + "/profile/opera7.ini",
            appData + name + "/profile/opera.ini"};
}

// The plug-in copy in the Opera folder's "Plugins" (or "Program/Plugins") folder; empty when it could
// not be put there. A copy that fails while an older one lies in place still serves.
QString CopyIntoOpera(const QString& folder, bool messages, bool& toldCopyFailed)
{
    const QString plugins = folder + "Plugins/", program = folder + "Program/Plugins/";
    if (!QFileInfo(plugins).isDir() && !QFileInfo(program).isDir())
        QDir().mkpath(plugins);
    QStringList copies;
    // The second folder is tried only when the first copy failed and that folder already exists.
    // The path returned below depends on the file being on disk, not on this flag.
    bool copied = CopyPluginFile(plugins, "Opera", copies, false);
    if (!copied && QFileInfo(program).isDir())
        copied = CopyPluginFile(program, "Opera", copies, false);
    if (QFileInfo::exists(plugins + PluginFileName))
        return plugins + PluginFileName;
    if (QFileInfo::exists(program + PluginFileName))
        return program + PluginFileName;
    if (!copied && QFileInfo(program).isDir() && !toldCopyFailed) {
        toldCopyFailed = true;
        Tell(messages, mkError, 13052, 14129, "Opera");
    }
    return {};
}

// Menu items are added before the copy is tried, so they stay even when it fails and the result is
// empty. The types are registered last because their lines need the path of the copy.
QString InstallIntoOpera(const QString& folder, bool messages, bool& toldCopyFailed)
{
    AddOperaMenuItems(folder);
    const QString copy = CopyIntoOpera(folder, messages, toldCopyFailed);
    if (copy.isEmpty())
        return {};
    const bool registered = RegisterOperaMimeTypes(folder, copy);
    if (!registered || !folder.contains("Opera7"))
        Tell(messages, mkInformation, 13051, 14124, "Opera", 30);
    return copy;
}

// The Opera folders the browser recorded with its last command lines, each once.
QStringList RecordedOperaFolders()
{
    TRegistry registry;
    QStringList folders;
    if (!registry.OpenKeyReadOnly(OperaKey))
        return folders;
    for (const QString& name : registry.GetValueNames()) {
        if (!name.startsWith("Last CommandLine"))
            continue;
        const QString folder = OperaFolderFromCommandLine(registry.ReadString(name));
        if (HoldsOpera(folder) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// Each recorded folder is served, and the path from the last one that yields a copy is returned.
// Only when none does is the user asked for a folder, which must hold one of the Opera programs.
QString InstallOpera(bool messages)
{
    bool toldCopyFailed = false;
    QString last;
    for (const QString& folder : RecordedOperaFolders())
        if (const QString copy = InstallIntoOpera(folder, messages, toldCopyFailed); !copy.isEmpty())
            last = copy;
    if (!last.isEmpty())
        return last;
    const QString chosen = AskForBrowserFolder(messages);
    if (chosen.isEmpty())
        return {};
    if (!HoldsOpera(IncludeBackslash(chosen))) {
        Tell(messages, mkWarning, 13053, 14125, chosen);
        return {};
    }
    return InstallIntoOpera(IncludeBackslash(chosen), messages, toldCopyFailed);
}

// The Opera folder of a recorded copy: the copy lies in its "Plugins" or "Program/Plugins" folder.
QString OperaFolderOfCopy(const QString& copy)
{
    QString folder = copy;
    // The longer tail goes first: "C:/Opera/Program/Plugins/x.dll" is cut to "C:/Opera", whereas
    // cutting at "/plugins" first would leave "C:/Opera/Program".
    for (const char* tail : {"/program/plugins", "/plugins"}) {
        const qsizetype at = folder.lastIndexOf(QLatin1String(tail), -1, Qt::CaseInsensitive);
        if (at >= 0)
            folder.truncate(at);
    }
    return folder + "/";
}

// With no recorded path there is nothing to undo and the answer is true. The stored path is
// cleared early and filled again if a file resists deletion, so a later run can find it.
bool RemoveOpera(TProgrammOptions& options, bool messages)
{
    const QString copy = options.Opera_dllPath;
    if (copy.isEmpty())
        return true;
    const QString folder = OperaFolderOfCopy(copy);
    RemoveOperaMenuItems(folder);
    RegisterOperaMimeTypes(folder, QString());
    bool removed = true;
    options.Opera_dllPath.clear();
    // Some versions kept their plug-ins in a "Program" folder beside the recorded one.
    QString other = copy;
    const qsizetype at = other.lastIndexOf("plugins", -1, Qt::CaseInsensitive);
    if (at >= 0)
        other.insert(at, "Program/");
    for (const QString& path : {copy, other}) {
        // A path needs no warning when IsOwnPluginFile refuses it, when it is absent, or when it
        // is deleted here. The ownership test comes first so that a refused path is never deleted.
        if (!IsOwnPluginFile(path) || !QFileInfo::exists(path) || QFile::remove(path))
            continue;
        Tell(messages, mkWarning, 13053, 14123, path);
        options.Opera_dllPath = path;
        removed = false;
    }
    return removed;
}

} // namespace

// Works inside one section, from its header up to the next line that starts with "[". A line that
// begins with key is rewritten or removed; otherwise a new one may be inserted. The answer is true
// only for an insertion: replacing, removing and finding no place give false.
bool SetOperaMenuItem(QStringList& lines, const QString& section, const QString& key, bool remove,
                      const QString& anchor, const QString& value)
{
    const qsizetype header = FindLine(lines, "[" + section + "]");
    if (header < 0)
        return false;
    qsizetype end = header + 1;
    while (end < lines.size() && !lines[end].startsWith('['))
        ++end;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!lines[i].startsWith(key))
            continue;
        if (remove)
            lines.removeAt(i);
        else
            lines[i] = value.isEmpty() ? key : key + "=" + value;
        return false;
    }
    if (remove)
        return false;
    const QString line = value.isEmpty() ? key : key + "=" + value;
    for (qsizetype i = header + 1; i < end; ++i) {
        const qsizetype at = lines[i].indexOf(anchor);
        // The anchor counts only at index 0 to 4, so the same text deeper in another item's value
        // does not attract the new line.
        if (at >= 0 && at < 5) {
            lines.insert(i + 1, line);
            return true;
        }
    }
    // Without the anchor the line goes above the section's last line, which keeps a closing blank
    // line before the next header. A section that runs to the end of the file gets nothing.
    if (end >= lines.size())
        return false;
    lines.insert(end - 1, line);
    return true;
}

void AddOperaMenuItems(const QString& folder)
{
    EditMenuFiles(folder, AddMenuItems);
}

void RemoveOperaMenuItems(const QString& folder)
{
    EditMenuFiles(folder, RemoveMenuItems);
}

// Arguments must already be in Raw form. "audio/mpeg" with plug-in "P" gives
// "audio/mpeg=6,,P,Kelvane click monitoring plug-in,mp3,mp2,|Not Applicable (*.nope)". An empty
// plugin gives "audio/mpeg=6,,,,mp3,mp2,|Not Applicable (*.nope)": the commas stay, so the
// extensions keep their position.
void SetOperaFileType(QStringList& lines, const QString& type, const QString& plugin,
                      const QString& extensions)
{
    const QString line = plugin.isEmpty() ? type + "=6,,,," + extensions + ",|Not Applicable (*.nope)"
                                          : type + "=6,," + plugin + ",Kelvane click monitoring plug-in," +
                                                extensions + ",|Not Applicable (*.nope)";
    const qsizetype header = FindLine(lines, "[File Types]");
    if (header < 0) {
        lines << QString() << "[File Types]" << line;
        return;
    }
    // The section is taken to end at this one header, or at the end of the file without it; other
    // headers do not stop the search.
    qsizetype end = FindLine(lines, "[File Types Extension]", header + 1);
    if (end < 0)
        end = lines.size();
    // The type is matched with its "=": "video/x-ms-wm" must not take the lines of "video/x-ms-wmv".
    bool replaced = false;
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[i].startsWith(type + "=", Qt::CaseInsensitive)) {
            lines[i] = line;
            replaced = true;
        }
    if (!replaced)
        lines.insert(header + 1, line);
}

// An empty plugin rewrites the entries without a plug-in, which is how removal uses it. True means
// at least one settings file was written.
bool RegisterOperaMimeTypes(const QString& folder, const QString& plugin)
{
    bool changed = false;
    for (const QString& path : OperaSettingsFiles(folder)) {
        TTextFile file{path, {}};
        if (!QFileInfo::exists(path) || !file.Read())
            continue;
        for (const auto& [type, extensions] : OperaFileTypes)
            SetOperaFileType(file.Lines, Raw(QString::fromLatin1(type)), Raw(plugin),
                             Raw(QString::fromLatin1(extensions)));
        // Write stands before || so that it runs for each file; the other way round, the first
        // success would skip the later writes.
        changed = file.Write() || changed;
    }
    return changed;
}

QString OperaFolderFromCommandLine(const QString& commandLine)
{
    QString line = commandLine.trimmed();
    // A command line that names the program's folder a second time (a page in it) ends before that.
    const qsizetype again = line.size() > 7 ? line.indexOf(line.left(7), 6) : -1;
    // In "C:/Opera/opera.exe C:/Opera/a.htm" the first seven characters, "C:/Oper", are found
    // again at index 19, so the line is cut to "C:/Opera/opera.exe" and the result is "C:/Opera/".
    // The search starts at 6 to pass over the match at 0.
    if (again > 0)
        line = line.left(again).trimmed();
    const qsizetype slash = std::max(line.lastIndexOf('/'), line.lastIndexOf('\\'));
    return slash < 0 ? QString() : line.left(slash) + "/";
}

bool HoldsOpera(const QString& folder)
{
    // An empty folder would make the program names relative and test the current directory.
    if (folder.isEmpty())
        return false;
    for (const char* program : OperaPrograms)
        if (QFileInfo(folder + program).isFile())
            return true;
    return false;
}

// Options are saved after a failure too: a failed installation stores an empty path, a failed
// removal the path still to be deleted. UnregisterPluginExtensions is an optional callback, hence
// the test before the call.
bool SetupOperaPlugin(TProgrammOptions& options, bool install, bool messages)
{
    bool done = true;
    if (install) {
        options.Opera_dllPath = InstallOpera(messages);
        done = !options.Opera_dllPath.isEmpty();
    } else {
        done = RemoveOpera(options, messages);
        if (BrowserSetupServices().UnregisterPluginExtensions)
            BrowserSetupServices().UnregisterPluginExtensions();
    }
    options.SaveOptions();
    return done;
}
