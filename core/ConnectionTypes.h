#pragma once

#include <QString>
#include <vector>

// One line of "typeconn.cfg": a kind of Internet connection with its nominal speed and the recommended
// limits. Entry n of the list (counting from 1) is connection type n.
struct TConnectionType {
    QString Name;
    QString SpeedText; // "56000 bps": the first word is the speed in bits per second
    int MaxSections = 0;
    int MaxDownloads = 0;
    int MinSectionSize = 0;
    int AverageSpeed = 0; // bytes per second of the average speed mode
    int AverageSections = 0;
    int SlowSpeed = 0; // bytes per second of the slow speed mode
    int SlowSections = 0;
};

// A strict decimal conversion: an optional sign and digits only, within 32 bits. False otherwise.
bool SettingsStrToInt(const QString& text, int& value);

// Splits one line: nine fields separated by "#", the seven numbers in decimal. False for a malformed line.
bool ParseConnectionTypeLine(const QString& line, TConnectionType& type);
// The connection types of the file, in file order; empty when the file is missing. Malformed and empty
// lines are skipped.
std::vector<TConnectionType> ReadConnectionTypesFile(const QString& path);
// The connection speed (bytes per second) of a speed text: 256000 without " bps", 1024 for 512 or less;
// -1 when the number before " bps" does not convert.
int ConnectionSpeedOfText(const QString& speedText);

// The connection type that item `item` of the first-run window's list stands for, in a list of
// `typeCount` types: item n is type n; item 0, the prompt, stands for type 4, or for the last type of a
// shorter list.
int ConnectionTypeOfItem(int item, int typeCount);

// Asks the user for the kind of connection. The program's chooser shows the first-run window
// (dialogs/settings/ConnectionTypeForm.h); tests install their own (core/ServiceHost.h). Answers the
// window's modal result, 1 when a type was chosen, and sets `type` (counted from 1) then.
class IConnectionTypeChooser {
public:
    virtual ~IConnectionTypeChooser() = default;
    virtual int Choose(const std::vector<TConnectionType>& types, int& type) = 0;
};
// The answer where nobody can be asked (no screen, benches, tests): the type stays as it is.
class TNoWindowConnectionTypeChooser : public IConnectionTypeChooser {
public:
    int Choose(const std::vector<TConnectionType>&, int&) override { return 0; }
};
// The installed chooser's answer; 0 (the type stays) when none is installed.
int RunConnectionTypeChooser(const std::vector<TConnectionType>& types, int& type);
