/*
 * Carries the program's settings and data files to a folder and back. A mask of 0 and 1 characters
 * picks the parts, which run one after another until the first failure; that one puts its reason
 * into LastError, and the parts already done stay. The registry branch travels as text, filtered
 * by Skipped in both directions, while the rest are file copies, the site list with its own name
 * appended. Folder names are joined directly to file names and so must end with a separator.
 */
#include "core/SettingsTransfer.h"

#include "core/Reg3rk.h"
#include "core/RegExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString HiveName = "HKEY_CURRENT_USER";
const QString SiteListMark = "FNAME";
constexpr int SiteListTail = 15;

// Positions count from 1, and one beyond the end of the mask reads as off.
bool On(const QString& mask, int position) { return mask.mid(position - 1, 1) == "1"; }

// The branch below `path` (from the root, no leading separator), each key with its values.
void ReadBranch(TRegistry& registry, const QString& path, QList<TRegExportKey>& keys)
{
    if (!registry.OpenKeyReadOnly("\\" + path))
        return;
    TRegExportKey key{HiveName + "\\" + path, {}};
    for (const QString& name : registry.GetValueNames()) {
        TRegExportValue value{name, {}, 0, registry.GetDataType(name)};
        if (value.Type == TRegDataType::rdInteger)
            value.Integer = registry.ReadInteger(name);
        else
            value.Text = registry.ReadString(name);
        key.Values.append(value);
    }
    // Taken before the recursion, which opens other keys on the same registry object.
    const QStringList children = registry.GetKeyNames();
    keys.append(key);
    for (const QString& child : children)
        ReadBranch(registry, path + "\\" + child, keys);
}

} // namespace

TSettingsTransfer::TSettingsTransfer(T3RKRegistry& store, const QString& dataFolder, const QString& downloadListFile)
    : Store(store), Data(dataFolder), ListFile(downloadListFile)
{
}

const QStringList& TSettingsTransfer::ComputerSpecificValues()
{
    static const QStringList names = {
        "DefaultDownloadList", "DefaultSaveFolder", "UseAntivirusCheckingWhenDownload", "AntivirusFileName",
        "AntivirusFileNameParameters", "DialUpConnectionName", "LaunchOnStartup", "AdvancedIEInt",
        "NM_dllsPath", "npdll0", "Opera_dllPath", "Opera_dllPathI", "SkinFileName1", "SLFileName",
        "SndAddDownload", "SndAllDone", "SndError", "SndFileCompleted", "npdll1", "npdll2", "npdll3"};
    return names;
}

const QStringList& TSettingsTransfer::InstallationValues()
{
    static const QStringList names = {"ExeFile", "InstallPath", "TempDir"};
    return names;
}

bool TSettingsTransfer::Copy(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an old target has to go first.
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    LastError = QString("cannot copy %1 to %2").arg(from, to);
    return false;
}

bool TSettingsTransfer::ExportSettings(const QString& mask, const QString& folder)
{
    LastError.clear();
    // Positions 1 to 7 stand for the registry values, the computer-specific ones among them, the
    // site list, the categories, the history, the download list and plsh.dat. Mask "1000100"
    // exports the history and the registry values without the computer-specific ones.
    return (!On(mask, 4) || Copy(Data + "nodelist.xml", folder + "nodelist.xml"))
        && (!On(mask, 5) || Copy(Data + "history.xml", folder + "history.xml"))
        && (!On(mask, 6) || Copy(ListFile, folder + "default.xml"))
        && (!On(mask, 7) || Copy(Data + "plsh.dat", folder + "plsh.dat"))
        && (!On(mask, 3) || ExportSiteList(folder))
        && (!On(mask, 1) || ExportStore(folder + "options.kvr", On(mask, 2)));
}

bool TSettingsTransfer::ImportSettings(const QString& mask, const QString& folder)
{
    LastError.clear();
    // Comes first because later steps write DefaultDownloadList and SLFileName; with position 2
    // on, the imported branch may hold both and would overwrite them.
    if (On(mask, 1) && !ImportStore(folder + "options.kvr", On(mask, 2)))
        return false;
    if (On(mask, 4)) {
        if (!Copy(folder + "nodelist.xml", Data + "nodelist.xml"))
            return false;
        CategoriesImported = true;
    }
    if ((On(mask, 5) && !Copy(folder + "history.xml", Data + "history.xml")))
        return false;
    if (On(mask, 6)) {
        QDir().mkpath(Data + "lists");
        // The list goes to a fixed name of its own instead of ListFile, and the setting is then
        // pointed at it.
        const QString restored = Data + "lists/default_restored.xml";
        if (!Copy(folder + "default.xml", restored))
            return false;
        Store.WriteSetting("DefaultDownloadList", restored);
    }
    if (On(mask, 7) && !Copy(folder + "plsh.dat", Data + "plsh.dat"))
        return false;
    return !On(mask, 3) || ImportSiteList(folder);
}

bool TSettingsTransfer::ExportSiteList(const QString& folder)
{
    QString fileName = Store.ReadSetting("SLFileName");
    if (fileName.isEmpty())
        return true;
    // A bare name such as 12.SPL lies in the data folder; a name with a path is used as it stands.
    if (QFileInfo(fileName).fileName() == fileName)
        fileName = Data + fileName;
    if (!QFileInfo::exists(fileName))
        return true;
    const QString target = folder + "sl.dat";
    if (!Copy(fileName, target))
        return false;
    // For 12.SPL the copy ends with FNAME12, from which the import restores the name.
    const QString name = QFileInfo(fileName).fileName().remove(".SPL").trimmed();
    QFile file(target);
    if (file.open(QIODevice::Append) && file.write((SiteListMark + name).toUtf8()) > 0)
        return true;
    LastError = "cannot mark " + target;
    return false;
}

bool TSettingsTransfer::ImportSiteList(const QString& folder)
{
    QFile source(folder + "sl.dat");
    if (!source.open(QIODevice::ReadOnly)) {
        LastError = source.fileName() + " is missing";
        return false;
    }
    const QByteArray contents = source.readAll();
    // The mark's 5 letters and up to 10 digits fit into the last 15 bytes. Searching only there,
    // and from the end, keeps earlier list data that happens to hold the mark from being taken for
    // it.
    const QByteArray tail = contents.right(SiteListTail);
    const int mark = tail.lastIndexOf(SiteListMark.toLatin1());
    const QString name = QString::fromLatin1(tail.mid(mark + SiteListMark.size()));
    // The name becomes a file in the data folder, so it may only be the number the export wrote.
    bool numeric = false;
    name.toULongLong(&numeric);
    if (mark < 0 || !numeric) {
        LastError = source.fileName() + " carries no site list name";
        return false;
    }
    QSaveFile target(Data + name + ".SPL");
    // Takes the appended bytes off again: 1007 bytes ending in FNAME12 give back the first 1000.
    if (!target.open(QIODevice::WriteOnly)
        || target.write(contents.left(contents.size() - name.size() - SiteListMark.size())) < 0 || !target.commit()) {
        LastError = "cannot write " + target.fileName();
        return false;
    }
    Store.WriteSetting("SLFileName", name + ".SPL");
    return true;
}

bool TSettingsTransfer::Skipped(const QString& relativeKey, const QString& name, bool all) const
{
    // Only values directly in the root key are filtered; subkeys travel whole.
    if (!relativeKey.isEmpty())
        return false;
    return InstallationValues().contains(name, Qt::CaseInsensitive)
        || (!all && ComputerSpecificValues().contains(name, Qt::CaseInsensitive));
}

bool TSettingsTransfer::ExportStore(const QString& fileName, bool all)
{
    const QString root = Store.KeyPath.mid(1);
    TRegistry registry(TRootKey::HKEY_CURRENT_USER);
    QList<TRegExportKey> keys;
    ReadBranch(registry, root, keys);
    for (TRegExportKey& key : keys) {
        // Strips hive and root, leaving an empty text for the root key and "\Sub" for a subkey,
        // the form Skipped expects.
        const QString relative = key.Path.mid(HiveName.size() + 1 + root.size());
        key.Values.removeIf([&](const TRegExportValue& v) { return Skipped(relative, v.Name, all); });
    }
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(RegExportFile::Write(keys)) >= 0 && file.commit())
        return true;
    LastError = "cannot write " + fileName;
    return false;
}

bool TSettingsTransfer::ImportStore(const QString& fileName, bool all)
{
    QFile file(fileName);
    QList<TRegExportKey> keys;
    if (!file.open(QIODevice::ReadOnly)) {
        LastError = fileName + " cannot be read";
        return false;
    }
    // The whole file is parsed before the first write, so a malformed one changes nothing in the
    // registry.
    if (!RegExportFile::Parse(file.readAll(), keys, LastError)) {
        LastError = fileName + ": " + LastError;
        return false;
    }
    const QString root = HiveName + Store.KeyPath;
    TRegistry registry(TRootKey::HKEY_CURRENT_USER);
    // The backslash added to the root keeps a neighbour whose name merely begins alike, such as
    // Kelvane2 beside Kelvane, from passing as a subkey. Nothing is deleted: values missing from
    // the file keep their present content.
    for (const TRegExportKey& key : keys) {
        // Only the program's own branch is taken; other keys in the file are ignored.
        const bool own = key.Path.compare(root, Qt::CaseInsensitive) == 0
            || key.Path.startsWith(root + "\\", Qt::CaseInsensitive);
        if (!own || key.Path.contains("\\\\") || key.Path.contains("\\..\\"))
            continue;
        const QString relative = key.Path.mid(root.size());
        if (!registry.OpenKey(Store.KeyPath + relative, true)) {
            LastError = "cannot write the settings";
            return false;
        }
        for (const TRegExportValue& value : key.Values) {
            // Filtered again on import, because the file may have been exported with position 2 on
            // and be imported with it off.
            if (Skipped(relative, value.Name, all))
                continue;
            if (value.Type == TRegDataType::rdInteger)
                registry.WriteInteger(value.Name, value.Integer);
            else
                registry.WriteString(value.Name, value.Text);
        }
    }
    SettingsImported = true;
    return true;
}
