/*
 * Sorts command-line words into settings and link hand-offs and writes both to the settings store.
 * ApplyCommandLineSettings takes the "p=name" "v=value" pairs from CommandLineSettings and lets
 * SettingsPairRefusal check each. LinkHandOffFromParams recognises the form of a link and fills a
 * TLinkHandOff, whose Has flags tell WriteLinkHandOff which settings to write. HasOptionWords and
 * BuildOptionWords must agree on where the options begin: right after the address, or one word
 * later when a referer stands between.
 */
#include "mainwindow/intake/CommandLineHandOver.h"

#include "core/Reg3rk.h"

#include <cstdio>

namespace {

// The settings store's sub key: the application title.
const QString SettingsSubKey = QStringLiteral("Kelvane");

// The settings a command-line pair may set: lower-case name after "p=", setting written, and the whole
// numbers it takes (a flag 0 or 1, the speed mode 0 to 4). Anything else would be a value the settings
// cannot read back.
struct TPairSetting {
    QString PairName;
    QString Setting;
    // The default range is that of a flag, so a table row needs numbers only when its setting
    // takes more than 0 and 1.
    int Lowest = 0;
    int Highest = 1;
};

const QList<TPairSetting>& PairSettings()
{
    static const QList<TPairSetting> table = {
        {"speedmode", "SpeedMode", 0, 4},
        {"ieint", "IEInt"},
        {"usehttpproxy", "UseHTTPProxy"},
        {"useftpproxy", "UseFTPProxy"},
        {"useieproxysettings", "UseIEProxySettings"},
        {"urlclipboardmonitoring", "URLClipboardMonitoring"},
    };
    return table;
}

const TPairSetting* FindPairSetting(const QString& setting)
{
    for (const TPairSetting& entry : PairSettings())
        if (entry.Setting == setting)
            return &entry;
    return nullptr;
}

QString Param(const QStringList& params, int index)
{
    return index < params.size() ? params[index] : QString();
}

// "<url>" at the start and "</url>" after the first character.
bool IsTaggedText(const QString& text)
{
    return text.startsWith(QLatin1String("<url>")) && text.indexOf(QLatin1String("</url>"), 1) > 0;
}

// The option key the parameter begins with (followed by "="), empty when none.
QString OptionKeyOf(const QString& param)
{
    for (const QString& key : OptionKeys())
        if (param.startsWith(key + '='))
            return key;
    return {};
}

// "ALL" + referer + the words of a file name that held blanks.
TLinkHandOff PageListHandOff(const QStringList& params)
{
    TLinkHandOff handOff;
    QString words;
    // The words of the file name are joined again with blanks: "ALL", "R", "my", "list.htm" gives
    // the URL "ALL my list.htm" and the referer "R".
    for (int i = 2; i < params.size(); ++i)
        words += params[i] + ' ';
    handOff.HasURL = true;
    handOff.URL = "ALL " + words.trimmed();
    handOff.HasREF = true;
    handOff.REF = Param(params, 1);
    return handOff;
}

// "ALL|" + referer + "|" + the file name, maybe split into several parameters.
TLinkHandOff PipedPageListHandOff(const QStringList& params)
{
    TLinkHandOff handOff;
    QString text = params[0];
    if (params.size() > 2)
        for (int i = 1; i < params.size(); ++i)
            text += ' ' + params[i];
    // Drops the leading "ALL|". From "ALL|R|my list.htm" remains "R|my list.htm" with its bar at
    // 1, which gives the referer "R" and the URL "ALL my list.htm".
    text = text.mid(4);
    const int bar = text.indexOf('|');
    // Without a bar, or with an empty referer before it, no flag is set and so nothing is handed
    // over.
    if (bar < 1)
        return handOff;
    handOff.HasREF = true;
    handOff.REF = text.left(bar);
    const QString rest = text.mid(bar + 1).trimmed();
    if (!rest.isEmpty()) {
        handOff.HasURL = true;
        handOff.URL = "ALL " + rest;
    }
    return handOff;
}

} // namespace

const QStringList& OptionKeys()
{
    static const QStringList keys = {
        "referer",  "category", "description", "savepath", "filename", "user",    "password", "sectionslimit",
        "priority", "cookies",  "post",        "hidden",   "start",    "getsize", "mirror1",  "mirror2",
        "mirror3",  "mirror4",  "mirror5",     "mirror6",  "mirror7",  "mirror8", "mirror9",  "mirror10"};
    return keys;
}

bool IsHandOverSwitch(const QString& param)
{
    static const QStringList switches = {"-autorun", "-addurls", "-startall",
                                         "-stopall", "-exit",    "-playflv"};
    // The whole word has to match, in lower case: neither "-Exit" nor "-exit=1" is a switch.
    return switches.contains(param);
}

bool HasSettingsPairs(const QStringList& params)
{
    return params.size() >= 2 && params[0].toLower().startsWith(QLatin1String("p=")) &&
           params[1].toLower().startsWith(QLatin1String("v="));
}

QList<QPair<QString, QString>> CommandLineSettings(const QStringList& params)
{
    QList<QPair<QString, QString>> settings;
    // Pairs stand at fixed places, 0 and 1, 2 and 3 and so on. A broken pair is skipped as a whole
    // without shifting the scan by one, and a last word without a partner is not read.
    for (int k = 0; k + 1 < params.size(); k += 2) {
        const QString name = params[k].toLower();
        const QString value = params[k + 1].toLower();
        if (!name.startsWith(QLatin1String("p=")) || !value.startsWith(QLatin1String("v=")))
            continue;
        // An unknown name adds nothing. A name given twice is appended twice, in order, so its
        // later value is also written later.
        for (const TPairSetting& entry : PairSettings())
            if (name.mid(2) == entry.PairName)
                settings.append({entry.Setting, value.mid(2)});
    }
    return settings;
}

QString SettingsPairRefusal(const QString& setting, const QString& value)
{
    const TPairSetting* entry = FindPairSetting(setting);
    // An empty answer means accepted, and a setting that is not in the table has no range to be
    // held against.
    if (!entry)
        return {};
    // toInt clears the flag for empty text, for "1.5" and for numbers beyond an int, so these are
    // refused just like a 5 for the speed mode, whose highest value is 4.
    bool number = false;
    const int n = value.toInt(&number);
    if (number && n >= entry->Lowest && n <= entry->Highest)
        return {};
    // The user's value is filled in last, since a "%" with a digit in it would be taken for a
    // place marker by any later arg.
    return QStringLiteral(
               "the setting \"%1\" takes a whole number from %2 to %3, not \"%4\"; it keeps its value")
        .arg(entry->PairName)
        .arg(entry->Lowest)
        .arg(entry->Highest)
        .arg(value);
}

bool ApplyCommandLineSettings(const QStringList& params, const std::function<void()>& reload)
{
    const QList<QPair<QString, QString>> settings = CommandLineSettings(params);
    if (settings.isEmpty())
        return false;
    T3RKRegistry store(SettingsSubKey, IniFileName, PortableMode);
    bool written = false;
    for (const auto& [name, value] : settings) {
        if (const QString refusal = SettingsPairRefusal(name, value); !refusal.isEmpty()) {
            fprintf(stderr, "kelvane: %s\n", qPrintable(refusal));
            continue;
        }
        // Unlike a refused pair, which is only skipped, a failed write ends the loop. Pairs stored
        // before it remain, and they still cause the reload and the answer true.
        if (!store.WriteSetting(name, value))
            break;
        written = true;
    }
    if (written && reload)
        reload();
    return written;
}

bool HasOptionWords(const QStringList& params, bool second)
{
    if (params.size() < 2)
        return false;
    // With two parameters the second is examined whatever `second` says. From three on, `second`
    // picks index 1, and otherwise index 2 is taken, the place behind a referer.
    const QString param = params[(params.size() < 3 || second) ? 1 : 2].toLower();
    return IsTaggedText(param) || !OptionKeyOf(param).isEmpty();
}

QString TaggedOptionValue(const QString& value)
{
    // The value is going to stand between "<key>" and "</key>", where its own angle brackets would
    // read as tags: "a<b>c" becomes "abc".
    QString clean = value;
    clean.remove('<');
    clean.remove('>');
    return clean;
}

QString BuildOptionWords(const QStringList& params, int firstIndex)
{
    // `firstIndex` counts from 1, so 2 starts at params[1]; the bounds are tested first because
    // the next line reads that element. A text already tagged is passed on unchanged and the words
    // after it are not read.
    if (firstIndex < 1 || params.size() < firstIndex)
        return {};
    if (IsTaggedText(params[firstIndex - 1]))
        return params[firstIndex - 1];
    QString text;
    for (int i = firstIndex - 1; i < params.size(); ++i) {
        const QString key = OptionKeyOf(params[i]);
        if (key.isEmpty())
            continue;
        // Only the first "=" separates key and value: "post=a=1" becomes "<post>a=1</post> ".
        // Words without a known key were skipped above.
        const QString value = TaggedOptionValue(params[i].mid(params[i].indexOf('=') + 1));
        text += '<' + key + '>' + value + "</" + key + "> ";
    }
    return text;
}

TLinkHandOff LinkWithOptionsHandOff(const QStringList& params)
{
    TLinkHandOff handOff;
    if (params.isEmpty())
        return handOff;
    handOff.HasURL = true;
    handOff.URL = params[0];
    if (HasOptionWords(params, false)) {
        handOff.HasOptions = true;
        // This second look tells two forms apart: in "U", "user=x" the options follow the address,
        // while in "U", "R", "user=x" the word between them is the referer and the options start
        // at the third.
        if (HasOptionWords(params, true)) {
            handOff.Options = BuildOptionWords(params, 2);
        } else {
            handOff.HasREF = true;
            handOff.REF = params[1];
            handOff.Options = BuildOptionWords(params, 3);
        }
    } else if (params.size() >= 2) {
        handOff.HasREF = true;
        handOff.REF = params[1];
    }
    return handOff;
}

TLinkHandOff LinkHandOffFromParams(const QStringList& params)
{
    if (params.isEmpty() || params[0].isEmpty())
        return {};
    if (params[0] == QLatin1String("ALL"))
        return PageListHandOff(params);
    // Has to come before the test for a bar below, which would split "ALL|R|f" into the address
    // "ALL" and the referer "R|f".
    if (params[0].startsWith(QLatin1String("ALL|")))
        return PipedPageListHandOff(params);
    // A lone "U|R" is address and referer, split at the first bar. A bar at the very start would
    // leave no address, so such a word goes on as a plain link.
    if (params.size() == 1 && params[0].indexOf('|') >= 1) {
        const int bar = params[0].indexOf('|');
        return {true, params[0].left(bar), true, params[0].mid(bar + 1), false, {}};
    }
    return LinkWithOptionsHandOff(params);
}

void WriteLinkHandOff(T3RKRegistry& store, const TLinkHandOff& handOff, bool publishHandleInRegistry)
{
    // The flags decide, not the texts: a flagged empty text is written over the stored one, while
    // a field without its flag leaves the store's earlier value in place.
    if (handOff.HasURL)
        store.WriteSetting("AddingURL", handOff.URL, publishHandleInRegistry);
    if (handOff.HasREF)
        store.WriteSetting("AddingREF", handOff.REF, publishHandleInRegistry);
    if (handOff.HasOptions)
        store.WriteSetting("AddingURLOptions", handOff.Options);
}
