/*
 * Reads the connection types from typeconn.cfg, lets the user choose one and derives speed
 * settings from the choice. LoadConnectionTypes has to run first, since the chooser,
 * ApplyConnectionType and UpdateConnectionSpeed all work on the list it fills. The chosen type is
 * a number counted from 1, and zero or less stands for no choice.
 */
#include "core/ConnectionTypes.h"

#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"

#include <QFile>

namespace {

// The index of the prompt and the entry the prompt stands for when the user picks nothing.
constexpr int promptIndex = 0;
// Counted from 1, like the connection types themselves; ChosenConnectionType subtracts one to get
// the index.
constexpr int fallbackType = 4;

// The type the settings fall back to while none is chosen: the fourth, or the last of a shorter list.
int ClampedFallbackType(int typeCount)
{
    // A list of three gives 3 and one of seven gives 4; an empty list also gives 4, as it has no
    // last entry.
    if (typeCount >= fallbackType || typeCount <= 0)
        return fallbackType;
    return typeCount;
}

} // namespace

bool SettingsStrToInt(const QString& text, int& value)
{
    qsizetype digitsFrom = (text.startsWith('-') || text.startsWith('+')) ? 1 : 0;
    if (text.size() <= digitsFrom)
        return false;
    // The characters are checked by hand because toInt() alone would accept surrounding spaces. It
    // is still needed to catch overflow: "2147483648" passes this loop but fails there. `value`
    // changes only on success.
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    bool ok = false;
    const int result = text.toInt(&ok, 10);
    if (ok)
        value = result;
    return ok;
}

bool ParseConnectionTypeLine(const QString& line, TConnectionType& type)
{
    const QStringList fields = line.split('#');
    if (fields.size() != 9)
        return false;
    TConnectionType parsed;
    parsed.Name = fields[0];
    parsed.SpeedText = fields[1];
    // The order is that of the file's fields 2 to 8, so it must not be rearranged.
    int* numbers[] = {&parsed.MaxSections,  &parsed.MaxDownloads,    &parsed.MinSectionSize,
                      &parsed.AverageSpeed, &parsed.AverageSections, &parsed.SlowSpeed,
                      &parsed.SlowSections};
    for (int i = 0; i < 7; ++i)
        if (!SettingsStrToInt(fields[i + 2], *numbers[i]))
            return false;
    // Assigned only once every field has converted, so a malformed line leaves the caller's type
    // untouched.
    type = parsed;
    return true;
}

std::vector<TConnectionType> ReadConnectionTypesFile(const QString& path)
{
    std::vector<TConnectionType> types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return types;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (QString line : lines) {
        // Splitting at "\n" leaves the "\r" of Windows line ends, which would make the last number
        // fail to convert.
        if (line.endsWith('\r'))
            line.chop(1);
        TConnectionType type;
        if (ParseConnectionTypeLine(line, type))
            types.push_back(type);
    }
    return types;
}

int ConnectionSpeedOfText(const QString& speedText)
{
    const qsizetype at = speedText.indexOf(" bps");
    if (speedText.isEmpty() || at < 0)
        return 256000;
    int bits = 0;
    if (!SettingsStrToInt(speedText.left(at), bits))
        return -1;
    // "56000 bps" gives 56000 / 8 = 7000 bytes per second; "4000 bps" gives 500 and is raised to
    // 1024.
    const int bytes = bits / 8;
    return bytes <= 512 ? 1024 : bytes;
}

int ConnectionTypeOfItem(int item, int typeCount)
{
    return item > promptIndex ? item : ClampedFallbackType(typeCount);
}

int RunConnectionTypeChooser(const std::vector<TConnectionType>& types, int& type)
{
    IConnectionTypeChooser* chooser = ServiceHost().ConnectionTypeChooser;
    return chooser ? chooser->Choose(types, type) : 0;
}

// --- Connection types of the settings object ------------------------------------------------------

void TProgrammOptions::LoadConnectionTypes()
{
    const std::vector<TConnectionType> types = ReadConnectionTypesFile(ProgramFolder() + "typeconn.cfg");
    // Appends to the list without clearing it, so a second call would double the entries.
    ConnectionTypes.insert(ConnectionTypes.end(), types.begin(), types.end());
}

// The pointer leads into ConnectionTypes and holds only until that list changes. With no choice
// made it is the fourth entry, or null when the list is shorter.
const TConnectionType* TProgrammOptions::ChosenConnectionType() const
{
    const int index = ConnectionType > 0 ? ConnectionType - 1 : fallbackType - 1;
    if (index >= static_cast<int>(ConnectionTypes.size()))
        return nullptr;
    return &ConnectionTypes[index];
}

bool TProgrammOptions::ApplyConnectionType()
{
    if (ConnectionTypes.empty())
        return true;
    // A type beyond the list (a short or replaced typeconn.cfg) is treated like an empty list, so that
    // neither the start-up nor the factory reset fails on it.
    const TConnectionType* type = ChosenConnectionType();
    if (!type)
        return false;
    SpeedModePar10 = type->AverageSpeed;
    SpeedModePar11 = type->AverageSections;
    SpeedModePar20 = type->SlowSpeed;
    SpeedModePar21 = type->SlowSections;
    return true;
}

void TProgrammOptions::UpdateConnectionSpeed()
{
    // Set first, so it remains when no type is found or its speed does not convert; the manual
    // limit is then left alone.
    ConnectionSpeed = 7000;
    const TConnectionType* type = ChosenConnectionType();
    const int speed = type ? ConnectionSpeedOfText(type->SpeedText) : -1;
    if (speed < 0)
        return;
    ConnectionSpeed = speed;
    // The limit is only ever lowered: with a speed of 7000, a limit of 9000 becomes 7000 and one
    // of 5000 stays.
    ManualSpeedLimit = qMin(ManualSpeedLimit, ConnectionSpeed);
}

int TProgrammOptions::ChooseConnectionType()
{
    if (!MainWindowServices()->IsPresent())
        return 0;
    int chosen = 0;
    const int result = RunConnectionTypeChooser(ConnectionTypes, chosen);
    // Only the number is stored; the limits and the speed follow when ApplyConnectionType and
    // UpdateConnectionSpeed are called.
    if (result == mrOk)
        ConnectionType = chosen;
    return result;
}
