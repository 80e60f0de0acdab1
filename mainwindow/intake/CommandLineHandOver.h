#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class T3RKRegistry;

// The command line of kelvane as a second start hands it to the running program, and as the first start
// reads its own link. `params` never holds the program's name: params[0] is the first parameter.

// The option keys of the command line, in the order they are tried; also the element names of the tagged
// option text.
const QStringList& OptionKeys();

// "-autorun", "-addurls", "-startall", "-stopall", "-exit", "-playflv": the switches a second start hands
// over as notices rather than as a link.
bool IsHandOverSwitch(const QString& param);

// A settings pair: the first parameter begins with "p=" and the second with "v=" (any case). A link that
// merely contains such text is a link.
bool HasSettingsPairs(const QStringList& params);

// The settings every pair of parameters sets: (setting name, lower-cased value); pairs that are not
// "p=" + a known lower-case name followed by "v=" + value are skipped.
QList<QPair<QString, QString>> CommandLineSettings(const QStringList& params);

// Why a settings pair's value cannot be taken (the setting's numbers say what it takes); empty when it can.
QString SettingsPairRefusal(const QString& setting, const QString& value);

// Writes CommandLineSettings through a settings store of its own (the program's sub key, the portable INI
// file when portable); when something was written, `reload` (when given) reloads the settings object.
// A value the setting cannot take is refused with its reason on the standard error and never written.
// Answers whether a value was written.
bool ApplyCommandLineSettings(const QStringList& params, const std::function<void()>& reload = {});

// Whether the parameters carry option words: the second parameter when there are fewer than three or
// `second` is set, else the third, begins with a tagged text ("<url>" ... "</url>") or with an option
// key and "=".
bool HasOptionWords(const QStringList& params, bool second);

// The tagged option text of the parameters from the 1-based `firstIndex` on: a parameter there that is
// a tagged text already is taken as it stands; otherwise every parameter "key=value" adds
// "<key>value</key> " (keys compared with their case). "<" and ">" are dropped from each value, since
// the tagged text has no escape and a value must not plant another element.
QString BuildOptionWords(const QStringList& params, int firstIndex);

// The value as it may stand inside an element of the tagged text.
QString TaggedOptionValue(const QString& value);

// The hand-off values a link on the command line gives; a value whose Has flag is clear is not written.
struct TLinkHandOff {
    bool HasURL = false;
    QString URL;
    bool HasREF = false;
    QString REF;
    bool HasOptions = false;
    QString Options;
};

// A link, its referer and its option words: the first parameter (a URL or "-addurl") with what follows.
TLinkHandOff LinkWithOptionsHandOff(const QStringList& params);

// What a second start hands over for a command line that is not a switch or a settings pair: the "ALL"
// and "ALL|" lists of a page, a "link|referer" parameter, or a link with its options. Nothing for an
// empty first parameter.
TLinkHandOff LinkHandOffFromParams(const QStringList& params);

// Writes the values: AddingURL and AddingREF with ForceRegistry = `publishHandleInRegistry`,
// AddingURLOptions without forcing the registry.
void WriteLinkHandOff(T3RKRegistry& store, const TLinkHandOff& handOff, bool publishHandleInRegistry);
