#pragma once

#include <QString>

// The band's texts, from the program's language file beside the module, in the language the program
// is set to. A command's status-bar help lies under the command's id plus HelpOffset.
namespace BandTexts {

constexpr int HelpOffset = 100;
constexpr int DropAreaHint = 32824;
constexpr int GraphHint = 32825;
constexpr int FirstCategory = 32826; // five categories follow in the order of the box
constexpr int LaunchCaption = 32831;
constexpr int AddCaption = 32832;
constexpr int SearchCaption = 32833;

// Loads the file again when the program's language changed since the last load; the program may switch
// it while the browser runs.
void Reload();
QString Text(int id);
// The help part of a command's text; empty when it has none.
QString Help(int id);

} // namespace BandTexts
