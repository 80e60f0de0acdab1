#include "core/ExtFunc.h"

#include "platform/PowerControl.h"
#include "platform/RasApi.h"
#include "platform/Shell.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// ---- files of lines ----

bool ReadLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines.clear();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString entry = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (!entry.isEmpty())
            lines.append(entry);
    }
    return true;
}

bool WriteLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines)
        file.write(line.toUtf8() + '\n');
    return file.commit();
}

// Removes the first line equal to the entry without regard to case.
bool RemoveCaseBlind(QStringList& lines, const QString& entry)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).compare(entry, Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            return true;
        }
    }
    return false;
}

QString HistoryFile(const QString& folder, const QString& boxName)
{
    return WithSlash(folder) + boxName + QStringLiteral(".hnt");
}

// ---- repeated replacement ----

// The matching automaton of one pattern over the pattern's own characters; any other character leads
// back to the start state.
class TPatternAutomaton {
public:
    explicit TPatternAutomaton(const QString& pattern) : Length(int(pattern.size()))
    {
        for (QChar c : pattern) {
            if (!Alphabet.contains(c))
                Alphabet.append(c);
        }
        const int width = int(Alphabet.size());
        Next.assign(std::size_t(Length) * width, 0);
        Next[Alphabet.indexOf(pattern.at(0))] = 1;
        int fallback = 0;
        for (int state = 1; state < Length; ++state) {
            for (int c = 0; c < width; ++c)
                Next[state * width + c] = Next[fallback * width + c];
            const int own = int(Alphabet.indexOf(pattern.at(state)));
            Next[state * width + own] = state + 1;
            fallback = Next[fallback * width + own];
        }
    }

    int Step(int state, QChar c) const
    {
        const qsizetype index = Alphabet.indexOf(c);
        return index < 0 ? 0 : Next[state * Alphabet.size() + index];
    }

    const int Length;

private:
    QString Alphabet;
    std::vector<int> Next;
};

// Replaces the leftmost occurrence, then the leftmost one of the new text, and so on, like a loop that
// searches again from the start after each replacement. The output so far never holds an occurrence, so
// only its last characters can join a new one: each character is matched once as it is appended, and a
// replacement pushes the new text back onto the input. More replacements than the text has characters
// only happen when replacements feed each other without end in sight; the rest is then replaced in one
// plain pass so that the call always ends.
QString ReplaceRepeatedly(const QString& text, const QString& oldText, const QString& newText)
{
    const TPatternAutomaton automaton(oldText);
    QString output;
    output.reserve(text.size());
    std::vector<int> states{0};
    QString pending; // reversed: its last character is the next one to read
    qsizetype next = 0;
    qsizetype budget = text.size();
    while (!pending.isEmpty() || next < text.size()) {
        if (budget < 0) {
            std::reverse(pending.begin(), pending.end());
            QString rest = pending + text.mid(next);
            return output + rest.replace(oldText, newText);
        }
        QChar c;
        if (pending.isEmpty()) {
            c = text.at(next++);
        } else {
            c = pending.back();
            pending.chop(1);
        }
        output.append(c);
        states.push_back(automaton.Step(states.back(), c));
        if (states.back() < automaton.Length)
            continue;
        output.chop(automaton.Length);
        states.resize(states.size() - automaton.Length);
        for (qsizetype i = newText.size() - 1; i >= 0; --i)
            pending.append(newText.at(i));
        --budget;
    }
    return output;
}

// ---- formats ----

// Translates the program's date formats (y, m, d, h, n for minutes, s, z; "m" right after an "h" group means
// minutes) to Qt's; other letters are kept as text.
QString QtDateFormat(const QString& format)
{
    static const QString specifiers = QStringLiteral("ymdhnsz");
    QString result;
    QChar lastSpecifier;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        const QString group = format.mid(i, run);
        i += run;
        if (!specifiers.contains(c)) {
            result += c.isLetter() ? QLatin1Char('\'') + group + QLatin1Char('\'') : group;
            continue;
        }
        QChar out = c;
        if (c == QLatin1Char('n') || (c == QLatin1Char('m') && lastSpecifier == QLatin1Char('h')))
            out = QLatin1Char('m');
        else if (c == QLatin1Char('m'))
            out = QLatin1Char('M');
        result += QString(run, out);
        lastSpecifier = c;
    }
    return result;
}

const QStringList& MonthAbbreviations()
{
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return months;
}

bool IsInvalidFileNameChar(QChar c)
{
    static const QString invalid = QStringLiteral("\\/:*?\"<>|");
    // C0, DEL and C1 alike: a control character in a name only garbles listings and terminals.
    return c.category() == QChar::Other_Control || invalid.contains(c);
}

// A file name may have 255 bytes (UTF-8 on disk). A name keeps room for the longest file made beside it
// (".KVFr") and for a clash number of up to five digits; a clash number already in the name is kept and not
// counted, so that a name once fitted and numbered passes through unchanged.
constexpr qsizetype MaxFileNameBytes = 255;
constexpr qsizetype PartSuffixBytes = 5;
constexpr qsizetype ClashNumberBytes = 7;
constexpr qsizetype FittedNameBytes = MaxFileNameBytes - PartSuffixBytes - ClashNumberBytes;
// A longer "extension" is no extension but the tail of a long name.
constexpr qsizetype MaxExtensionBytes = 32;

qsizetype Utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` of at most `bytes` UTF-8 bytes that splits no character.
QString Utf8Prefix(const QString& text, qsizetype bytes)
{
    qsizetype used = 0, end = 0;
    while (end < text.size()) {
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = Utf8Size(QStringView(text).mid(end, width));
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    return text.left(end);
}

// The "[n]" that a clash numbering put at the end of `stem` (n of at most nine digits), or "".
QString ClashNumberOf(const QString& stem)
{
    const qsizetype open = stem.lastIndexOf(QLatin1Char('['));
    const qsizetype digits = stem.size() - open - 2;
    if (open < 0 || !stem.endsWith(QLatin1Char(']')) || digits < 1 || digits > 9)
        return {};
    for (qsizetype i = open + 1; i < stem.size() - 1; ++i)
        if (stem[i] < QLatin1Char('0') || stem[i] > QLatin1Char('9'))
            return {};
    return stem.mid(open);
}

QString FitFileNameLength(const QString& name)
{
    if (Utf8Size(name) <= FittedNameBytes)
        return name;
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || Utf8Size(QStringView(name).mid(dot)) > MaxExtensionBytes)
        dot = name.size();
    const QString extension = name.mid(dot);
    QString stem = name.left(dot);
    const QString number = ClashNumberOf(stem);
    stem.chop(number.size());
    const qsizetype room =
        std::min(FittedNameBytes - Utf8Size(extension),
                 MaxFileNameBytes - PartSuffixBytes - Utf8Size(extension) - Utf8Size(number));
    return Utf8Prefix(stem, room) + number + extension;
}

constexpr int DefaultProxyPort = 3128;

// The text after "<protocol>=" up to the list's separator; empty when the protocol is not named.
QString ProxyEntryFor(const QString& list, const QString& protocol)
{
    const QString marker = protocol.toLower() + QLatin1Char('=');
    const QLatin1Char separator(list.contains(QLatin1Char(';')) ? ';' : ' ');
    for (qsizetype at = list.indexOf(marker); at >= 0; at = list.indexOf(marker, at + 1)) {
        if (at > 0 && list.at(at - 1) != separator && !list.at(at - 1).isSpace())
            continue; // "ftp=" inside "sftp="
        const qsizetype from = at + marker.size();
        const qsizetype end = list.indexOf(separator, from);
        return end < 0 ? list.mid(from) : list.mid(from, end - from);
    }
    return {};
}

} // namespace

bool ShellOpenFile(QWidget* window, const QString& file, const QStringList& parameters)
{
    Q_UNUSED(window);
    if (file.compare(QLatin1String("explorer"), Qt::CaseInsensitive) == 0) {
        static const QString select = QStringLiteral("/e,/select,");
        for (const QString& parameter : parameters) {
            if (parameter.startsWith(select, Qt::CaseInsensitive)) {
                QString path = parameter.mid(select.size());
                if (path.size() > 1 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
                    path = path.mid(1, path.size() - 2);
                return ShellShowInFolder(path);
            }
        }
    }
    if (parameters.isEmpty())
        return ShellOpenDocument(file);
    return ShellStartProgram(file, parameters);
}

void PlaySoundFile(const QString& file, bool enabled)
{
    if (enabled && QFileInfo(file).isFile())
        ShellPlaySound(file);
}

void StripComments(QStringList& lines)
{
    // Kept lines are moved forward in one pass and the tail dropped once: removing lines one by one
    // would cost the square of a language file's length.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        const qsizetype comment = line.indexOf(QStringLiteral("//"));
        if (comment == 0)
            continue;
        if (comment > 0)
            line.truncate(comment);
        if (!line.isEmpty())
            lines[kept++] = std::move(line);
    }
    lines.resize(kept);
}

bool SplitIndexedKeyValue(const QString& line, QString& key, QString& value, int& index)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    const QString left = line.left(equals);
    value = line.mid(equals + 1);
    const qsizetype open = left.indexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : left.indexOf(QLatin1Char(']'), open);
    if (close < 0) {
        key = left;
        index = -1;
        return true;
    }
    bool ok = false;
    const int number = left.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    key = left.left(open);
    index = number;
    return true;
}

void AddRecentEntry(const QString& folder, const QString& boxName, const QString& entry, int cap)
{
    if (entry.trimmed().isEmpty())
        return;
    const QString path = HistoryFile(folder, boxName);
    QStringList lines;
    ReadLines(path, lines);
    QString added = entry;
    RemoveCaseBlind(lines, added);
    const QString asFolder = entry + QLatin1Char('/');
    if (RemoveCaseBlind(lines, asFolder))
        added = asFolder;
    lines.prepend(added);
    while (lines.size() > cap && !lines.isEmpty())
        lines.removeLast();
    WriteLines(path, lines);
}

void LoadRecentEntries(const QString& folder, const QString& boxName, QStringList& target,
                       bool existingFoldersOnly)
{
    const QString path = HistoryFile(folder, boxName);
    if (!QFileInfo::exists(path))
        return;
    if (!ReadLines(path, target))
        target.clear();
    if (existingFoldersOnly)
        target.removeIf([](const QString& entry) { return !QFileInfo(entry).isDir(); });
}

void ClearRecentEntries(const QString& folder, const QString& boxName)
{
    const QString path = HistoryFile(folder, boxName);
    if (QFileInfo::exists(path))
        WriteLines(path, {});
}

void ShutDownWindows()
{
    ExitWindowsWithPrivilege(true);
}

void ExitWindowsWithPrivilege(bool powerOff)
{
    if (EnablePrivilege(QStringLiteral("SeShutdownPrivilege"), true))
        PowerControl()->RunPowerAction(powerOff ? paPowerOff : paReboot);
}

void SuspendOrHibernate(bool suspend)
{
    const TPowerAction action = suspend ? paSuspend : paHibernate;
    if (!PowerControl()->RunPowerAction(action) && EnablePrivilege(QStringLiteral("SeShutdownPrivilege"), true))
        PowerControl()->RunPowerAction(action);
}

bool EnablePrivilege(const QString& privilegeName, bool enable)
{
    // Processes here carry no such privileges; the service manager decides when asked.
    Q_UNUSED(privilegeName);
    Q_UNUSED(enable);
    return true;
}

bool IsRasAvailable()
{
    return RasApi()->Load();
}

namespace {

// The active dial-up connections, as many as the helpers look at.
QList<TRasConnection> ActiveRasConnections()
{
    constexpr int Room = 11;
    QList<TRasConnection> connections;
    if (!RasApi()->Load() || RasApi()->EnumConnections(connections) != 0)
        return {};
    return connections.mid(0, Room);
}

} // namespace

bool HangUpDialUpConnections(const QString& entryName)
{
    if (!RasApi()->Load())
        return false;
    for (const TRasConnection& connection : ActiveRasConnections())
        if (entryName.isEmpty() || connection.EntryName == entryName)
            RasApi()->HangUp(connection.Handle);
    return true;
}

bool FindRasConnection(quintptr& connection, const QString& entryName)
{
    connection = 0;
    for (const TRasConnection& active : ActiveRasConnections()) {
        if (entryName.isEmpty() || active.EntryName == entryName) {
            connection = active.Handle;
            return true;
        }
    }
    return false;
}

bool IsInternetConnected()
{
    return ShellHasDefaultRoute();
}

void NudgeMousePointer()
{
    // A move to where the pointer already is counts as user activity for screen savers and idle timers.
    const QPoint position = QCursor::pos();
    QCursor::setPos(position.x(), position.y() + 1);
    QCursor::setPos(position);
}

QString DurationToText(double days)
{
    if (!(days > 0))
        days = 0;
    if (days < 1) {
        const qint64 milliseconds = qint64(std::nearbyint(days * 86400000.0));
        const qint64 seconds = milliseconds / 1000;
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    const qint64 seconds = qint64(std::nearbyint(days * 86400.0));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FormatMessageText(const QString& templ, const QString& value1, const QString& value2,
                          const QString& value3, const QString& value4)
{
    struct TMarker {
        qsizetype At;
        const QString* Value;
    };
    const QString* values[] = {&value1, &value2, &value3, &value4};
    std::vector<TMarker> markers;
    for (int n = 0; n < 4; ++n) {
        const qsizetype at = templ.indexOf(QLatin1Char('%') + QString::number(n + 1));
        // "%1" always goes, so that a template never shows it; the others only with something to say.
        if (at >= 0 && (n == 0 || !values[n]->isEmpty()))
            markers.push_back({at, values[n]});
    }
    std::sort(markers.begin(), markers.end(), [](const TMarker& a, const TMarker& b) { return a.At < b.At; });
    QString result;
    qsizetype copied = 0;
    for (const TMarker& marker : markers) {
        result += QStringView(templ).mid(copied, marker.At - copied);
        result += *marker.Value;
        copied = marker.At + 2;
    }
    result += QStringView(templ).mid(copied);
    return result;
}

QString FormatWithThousands(qint64 value)
{
    const QString digits = QString::number(value < 0 ? 0 - quint64(value) : quint64(value));
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += QLatin1Char(' ');
        result += digits.at(i);
    }
    return value < 0 ? QLatin1Char('-') + result : result;
}

int MonthNumber(const QString& text)
{
    const QStringList& months = MonthAbbreviations();
    for (qsizetype i = 0; i < months.size(); ++i) {
        if (months.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return 0;
}

QString GetSpecialFolder(int folder)
{
    return ShellSpecialFolder(folder);
}

QString DatedPath(const QString& folder, const QString& dateFormat)
{
    return IncludeBackslash(folder) + QDateTime::currentDateTime().toString(QtDateFormat(dateFormat));
}

QString IncludeBackslash(const QString& path)
{
    QString result = path.trimmed();
    if (result.isEmpty())
        return result;
    // A leading "//" names a network share and stops the reduction, as it does for every later pair.
    for (qsizetype at = result.indexOf(QStringLiteral("//")); at > 0;
         at = result.indexOf(QStringLiteral("//")))
        result.remove(at, 1);
    return WithSlash(result);
}

QString MakeUniqueFileName(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype split = dot > slash ? dot : fileName.size();
    QString base = fileName.left(split);
    const QString extension = fileName.mid(split);
    qint64 number = 1;
    const qsizetype open = base.indexOf(QLatin1Char('['));
    if (base.endsWith(QLatin1Char(']')) && open >= 0 && base.count(QLatin1Char(']')) == 1) {
        bool ok = false;
        const qint64 found = base.mid(open + 1, base.size() - open - 2).toLongLong(&ok);
        if (ok) {
            number = found + 1;
            base.truncate(open);
        }
    }
    for (;; ++number) {
        const QString candidate =
            base + QLatin1Char('[') + QString::number(number) + QLatin1Char(']') + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString RemoveInvalidFileNameChars(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return path;
    return path.left(slash + 1) + CleanFileName(name);
}

QString CleanFileName(const QString& name)
{
    if (name.isEmpty())
        return name;
    QString result;
    result.reserve(name.size());
    for (QChar c : name) {
        if (!IsInvalidFileNameChar(c))
            result += c;
    }
    // A name that names nothing or a folder itself would put the file outside where it belongs.
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("_");
    return FitFileNameLength(result);
}

bool ListFiles(QStringList& list, const QString& folder, const QString& mask)
{
    list.clear();
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QLatin1Char('*') + mask}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        list.append(WithSlash(folder) + name);
    return !list.isEmpty();
}

void SetFileDateTime(const QString& file, const QDateTime& localTime)
{
    QFile target(file);
    if (target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        target.setFileTime(localTime, QFileDevice::FileModificationTime);
}

bool DeleteToRecycleBin(const QString& file)
{
    return ShellMoveToTrash(file);
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText)
{
    if (text.isEmpty() || oldText.isEmpty() || oldText == newText)
        return text;
    // A replacement holding the searched text would be found again forever: replace each original
    // occurrence once instead.
    if (newText.contains(oldText))
        return QString(text).replace(oldText, newText);
    return ReplaceRepeatedly(text, oldText, newText);
}

QString ReplaceEvery(const QString& text, const QString& oldText, const QString& newText)
{
    return ReplaceAll(text, oldText, newText);
}

QString ReplaceFirst(const QString& text, const QString& oldText, const QString& newText)
{
    const qsizetype at = oldText.isEmpty() ? -1 : text.indexOf(oldText);
    if (at < 0)
        return text;
    return QString(text).replace(at, oldText.size(), newText);
}

void ParseProxyServerList(const QString& list, const QString& protocol, QString& host, int& port)
{
    host.clear();
    port = 0;
    const QString entry = list.contains(QLatin1Char('=')) ? ProxyEntryFor(list, protocol) : list;
    if (entry.trimmed().isEmpty())
        return;
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    host = (colon < 0 ? entry : entry.left(colon)).trimmed();
    bool ok = false;
    const int number = colon < 0 ? 0 : entry.mid(colon + 1).trimmed().toInt(&ok);
    port = ok && number > 0 ? number : DefaultProxyPort;
}

bool GetIEProxySettings(const QString& protocol, QString& host, int& port, QString& user, QString& password,
                        QString& bypassList)
{
    host.clear();
    port = 0;
    user.clear();
    password.clear();
    const QByteArray name = protocol.toLower().toLatin1() + "_proxy";
    QString setting = qEnvironmentVariable(name.constData());
    if (setting.isEmpty())
        setting = qEnvironmentVariable(name.toUpper().constData());
    bypassList = qEnvironmentVariable("no_proxy", qEnvironmentVariable("NO_PROXY"));
    if (setting.trimmed().isEmpty())
        return false;
    const QUrl url =
        QUrl(setting.contains(QStringLiteral("://")) ? setting : QStringLiteral("http://") + setting);
    user = url.userName();
    password = url.password();
    const QString authority =
        url.host() + (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
    ParseProxyServerList(authority, protocol, host, port);
    return !host.isEmpty() && port > 0;
}

QByteArray ConvertToOem(const QString& text)
{
    QStringEncoder encoder("IBM866");
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}

QString ConvertFromOem(const QByteArray& text)
{
    QStringDecoder decoder("IBM866");
    return decoder.isValid() ? QString(decoder(text)) : QString::fromLatin1(text);
}

bool IsUtf8CyrillicText(const QByteArray& text)
{
    static const char* const forms[] = {"\xD0\xBE", "\xD0\x90", "\xD0\xB8", "\xD0\x9F", "\xD0\xB5"};
    for (const char* form : forms) {
        if (text.contains(form))
            return true;
    }
    return text.contains("%D0");
}

bool GetUserAndDomain(QString& user, QString& domain)
{
    user = ShellUserName();
    if (user.isEmpty())
        user = GetComputerNameText();
    // A local account's domain is the computer itself.
    if (domain.isEmpty())
        domain = GetComputerNameText();
    return true;
}

QString GetComputerNameText()
{
    const QString host = ShellComputerName();
    return host.section(QLatin1Char('.'), 0, 0).left(15).trimmed();
}
