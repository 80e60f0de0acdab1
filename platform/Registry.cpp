/*
 * Stores named string and integer values in JSON hive files and finds them again by key path.
 * TRegistry turns a key into a full path and hands it to a THive that lives for that one call.
 * Reads go through LoadHive, which parses the file without a lock; changes go through UpdateHive,
 * which parses, edits and serialises inside StoreFile::Update. Nothing is cached between calls, so
 * two reads in a row may differ when another process has written. A change that answers false
 * leaves the file unwritten.
 */
#include "platform/Registry.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtDebug>

#include "platform/StoreFile.h"

namespace {

// A hive file is a JSON object {"Keys": {"<path>": {"<name>": value, ...}, ...}}: every key, parents
// included, under its full path from the root (segments joined by "\", no leading one); string values are
// JSON strings, integer values JSON numbers. Names keep their case; lookups ignore it.
class THive {
public:
    // Replaces whatever the hive held. StoreFile::Read gives empty contents for a missing file, so
    // blank contents count as a valid, empty hive; false is kept for text that is not JSON or not
    // an object, and the hive is then empty too.
    bool Parse(const QByteArray& contents)
    {
        Keys = {};
        if (contents.trimmed().isEmpty())
            return true;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(contents, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        Keys = doc.object().value("Keys").toObject();
        return true;
    }
    // QJsonObject keeps its names sorted, so unchanged keys serialise to the same bytes as last
    // time and StoreFile::Update can skip the write.
    QByteArray Serialize() const { return QJsonDocument(QJsonObject{{"Keys", Keys}}).toJson(); }

    // The stored spelling of a key path, or a null text; the root ("") always exists.
    QString FindKey(const QString& path) const
    {
        if (path.isEmpty())
            return path;
        return FindName(Keys, path);
    }
    // Walks the path from its first segment down and adds the missing levels. Each level continues
    // from its parent's stored spelling: with "soft" stored, "Soft\App" adds "soft\App". Expects a
    // normalised path, without empty segments.
    bool CreateKey(const QString& path)
    {
        QString sofar;
        for (const QString& segment : path.split('\\')) {
            const QString next = sofar.isEmpty() ? segment : sofar + '\\' + segment;
            const QString stored = FindKey(next);
            sofar = stored.isNull() ? next : stored;
            if (stored.isNull())
                Keys.insert(sofar, QJsonObject());
        }
        return true;
    }
    bool DeleteKey(const QString& path)
    {
        // Keys are stored flat, so sub-keys are found by prefix below. An empty spelling means a
        // missing key or the root, and both are refused.
        const QString stored = FindKey(path);
        if (stored.isEmpty())
            return false;
        // The trailing separator keeps siblings out: deleting "App" removes "App\Log" but leaves
        // "Apple".
        const QString prefix = stored + '\\';
        for (const QString& key : Keys.keys())
            if (key.compare(stored, Qt::CaseInsensitive) == 0 || key.startsWith(prefix, Qt::CaseInsensitive))
                Keys.remove(key);
        return true;
    }
    QStringList SubKeyNames(const QString& path) const
    {
        const QString stored = FindKey(path);
        if (stored.isNull())
            return {};
        const QString prefix = stored.isEmpty() ? QString() : stored + '\\';
        QStringList names;
        // Only direct children count: for "App" the prefix is "App\", so "App\Log" yields "Log",
        // while "App\Log\Old" leaves "Log\Old", which still holds a separator and is passed over.
        for (const QString& key : Keys.keys())
            if (key.startsWith(prefix, Qt::CaseInsensitive) && !key.mid(prefix.size()).contains('\\'))
                names << key.mid(prefix.size());
        return names;
    }
    QJsonObject Values(const QString& path) const { return Keys.value(FindKey(path)).toObject(); }
    // The stored value, or undefined when the key or the name is missing.
    QJsonValue Value(const QString& path, const QString& name) const
    {
        const QJsonObject values = Values(path);
        const QString stored = FindName(values, name);
        return stored.isNull() ? QJsonValue(QJsonValue::Undefined) : values.value(stored);
    }
    // The open key is recreated when it vanished from the file (a damaged hive started afresh). The
    // stored spelling of every name is looked up once through a case-folded index, so the cost grows
    // with the number of values, not with its square.
    bool SetValues(const QString& path, const QList<QPair<QString, QJsonValue>>& changes)
    {
        if (FindKey(path).isNull())
            CreateKey(path);
        const QString key = FindKey(path);
        QJsonObject values = Keys.value(key).toObject();
        QHash<QString, QString> spelling;
        for (auto it = values.begin(); it != values.end(); ++it)
            spelling.insert(it.key().toCaseFolded(), it.key());
        for (const auto& [name, value] : changes) {
            const QString folded = name.toCaseFolded();
            // A new name joins the index at once, so a later change in the same batch that differs
            // only in case lands on it: "Port" = 1 then "PORT" = 2 leaves one value, "Port" = 2.
            if (!spelling.contains(folded))
                spelling.insert(folded, name);
            values.insert(spelling.value(folded), value);
        }
        Keys.insert(key, values);
        return true;
    }
    bool RemoveValue(const QString& path, const QString& name)
    {
        // A missing key gives an empty object here, so both misses can be tested together before
        // anything is changed.
        const QString key = FindKey(path);
        QJsonObject values = Keys.value(key).toObject();
        const QString stored = FindName(values, name);
        if (key.isNull() || stored.isNull())
            return false;
        values.remove(stored);
        Keys.insert(key, values);
        return true;
    }

private:
    static QString FindName(const QJsonObject& object, const QString& name)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.key();
        return QString();
    }

    QJsonObject Keys;
};

// Drops empty segments, so leading, trailing and doubled separators vanish: "\App\\Log\" becomes
// "App\Log", the form the hive stores.
QString NormalisePath(const QString& path)
{
    return path.split('\\', Qt::SkipEmptyParts).join('\\');
}

// Reads the hive; false when its file cannot be read or parsed.
bool LoadHive(TRootKey root, THive& hive)
{
    QByteArray contents;
    return StoreFile::Read(TRegistry::HiveFileName(root), contents) && hive.Parse(contents);
}

// Runs `change` on the hive under the writers' lock and stores the result. A hive file that does not
// parse is kept beside as "<file>.damaged" and the hive starts empty, so the program can go on saving.
bool UpdateHive(TRootKey root, const std::function<bool(THive&)>& change)
{
    const QString path = TRegistry::HiveFileName(root);
    // StoreFile::Update refuses a folder that does not exist, so it is made first; section() cuts
    // the file name off the path.
    if (!StoreFile::MakeFolder(path.section('/', 0, -2), true))
        return false;
    return StoreFile::Update(path, [&](QByteArray& contents) {
        THive hive;
        if (!hive.Parse(contents)) {
            qWarning("Registry file %s is damaged; kept as %s.damaged", qPrintable(path), qPrintable(path));
            // QFile::copy does not overwrite, so an earlier damaged copy has to go first; only the
            // latest is kept.
            QFile::remove(path + ".damaged");
            QFile::copy(path, path + ".damaged");
            hive.Parse({});
        }
        if (!change(hive))
            return false;
        contents = hive.Serialize();
        return true;
    });
}

// The stored value (undefined when missing); `loaded` false when the hive cannot be read.
QJsonValue ReadValue(TRootKey root, const QString& path, const QString& name, bool& loaded)
{
    THive hive;
    loaded = LoadHive(root, hive);
    return loaded ? hive.Value(path, name) : QJsonValue(QJsonValue::Undefined);
}

bool WriteValue(TRootKey root, const QString& path, const QString& name, const QJsonValue& value)
{
    return UpdateHive(root, [&](THive& hive) { return hive.SetValues(path, {{name, value}}); });
}

} // namespace

TRegistry::TRegistry(TRootKey rootKey) : Root(rootKey) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRootKey rootKey)
{
    // The open path belongs to the old root's hive and could name another key, or none, in the new
    // one.
    CloseKey();
    Root = rootKey;
}

QString TRegistry::HiveFileName(TRootKey rootKey)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/3RK/";
    return folder + (rootKey == TRootKey::HKEY_LOCAL_MACHINE ? "LocalMachine.json" : "CurrentUser.json");
}

// With "Soft\App" open, "Log" becomes "Soft\App\Log" and "\Log" becomes "Log"; an empty key stands
// for the open key itself.
QString TRegistry::ResolvePath(const QString& key) const
{
    if (key.startsWith('\\') || OpenPath.isEmpty())
        return NormalisePath(key);
    return NormalisePath(OpenPath + '\\' + key);
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = ResolvePath(key);
    // The path is already complete, and the leading separator keeps KeyExists and CreateKey from
    // joining it to the open key again: with "App" open, "Log" would otherwise be sought as
    // "App\App\Log". On failure the key that was open stays open.
    if (!KeyExists('\\' + path) && !(canCreate && CreateKey('\\' + path)))
        return false;
    OpenPath = path;
    KeyOpen = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    return OpenKey(key, false);
}

void TRegistry::CloseKey()
{
    OpenPath.clear();
    KeyOpen = false;
}

bool TRegistry::KeyExists(const QString& key) const
{
    THive hive;
    return LoadHive(Root, hive) && !hive.FindKey(ResolvePath(key)).isNull();
}

bool TRegistry::CreateKey(const QString& key)
{
    const QString path = ResolvePath(key);
    if (path.isEmpty())
        return true;
    // The change declines when the key exists, which spares a rewrite; KeyExists then tells an
    // existing key from a failed update.
    return UpdateHive(Root,
                      [&](THive& hive) { return hive.FindKey(path).isNull() && hive.CreateKey(path); }) ||
           KeyExists('\\' + path);
}

// Leaves OpenPath as it is even when the open key goes: reads then find nothing, and the next
// write creates the key again.
bool TRegistry::DeleteKey(const QString& key)
{
    const QString path = ResolvePath(key);
    return UpdateHive(Root, [&](THive& hive) { return hive.DeleteKey(path); });
}

QStringList TRegistry::GetKeyNames() const
{
    THive hive;
    return LoadHive(Root, hive) ? hive.SubKeyNames(OpenPath) : QStringList();
}

bool TRegistry::ValueExists(const QString& name) const
{
    THive hive;
    return LoadHive(Root, hive) && !hive.Value(OpenPath, name).isUndefined();
}

TRegDataType TRegistry::GetDataType(const QString& name) const
{
    THive hive;
    if (!LoadHive(Root, hive))
        return TRegDataType::rdUnknown;
    const QJsonValue value = hive.Value(OpenPath, name);
    if (value.isString())
        return TRegDataType::rdString;
    // Any JSON number counts as an integer; a missing value or another JSON type ends as
    // rdUnknown.
    return value.isDouble() ? TRegDataType::rdInteger : TRegDataType::rdUnknown;
}

QStringList TRegistry::GetValueNames() const
{
    THive hive;
    return LoadHive(Root, hive) ? hive.Values(OpenPath).keys() : QStringList();
}

bool TRegistry::WriteString(const QString& name, const QString& value)
{
    return WriteValue(Root, OpenPath, name, value);
}

QString TRegistry::ReadString(const QString& name, bool* ok) const
{
    bool loaded = false;
    const QJsonValue value = ReadValue(Root, OpenPath, name, loaded);
    // Undefined also comes back from an unreadable hive, so loaded has to be tested as well before
    // a missing value may count as ok.
    if (ok)
        *ok = loaded && (value.isString() || value.isUndefined());
    return value.toString();
}

bool TRegistry::WriteStrings(const QList<QPair<QString, QString>>& values)
{
    QList<QPair<QString, QJsonValue>> changes;
    changes.reserve(values.size());
    for (const auto& [name, value] : values)
        changes.append({name, value});
    // The whole list goes through one UpdateHive call, so it costs one lock, one parse and at most
    // one write.
    return UpdateHive(Root, [&](THive& hive) { return hive.SetValues(OpenPath, changes); });
}

bool TRegistry::WriteInteger(const QString& name, int value)
{
    return WriteValue(Root, OpenPath, name, value);
}

int TRegistry::ReadInteger(const QString& name, bool* ok) const
{
    bool loaded = false;
    const QJsonValue value = ReadValue(Root, OpenPath, name, loaded);
    // A missing value is undefined, not a number, so it clears ok here, unlike in ReadString.
    if (ok)
        *ok = loaded && value.isDouble();
    return value.toInt();
}

bool TRegistry::DeleteValue(const QString& name)
{
    return UpdateHive(Root, [&](THive& hive) { return hive.RemoveValue(OpenPath, name); });
}
