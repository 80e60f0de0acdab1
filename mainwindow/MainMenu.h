#pragma once

#include <QString>
#include <functional>

class TMainActionList;

// An interface text by section and id.
using TTextLookup = std::function<QString(int section, int id)>;

// Builds the main window's menu bar from the registered actions: the File, Download, Action and Help
// menus in their order, each listing the actions that are registered by then.
void BuildMainMenu(TMainActionList& actions);
// Gives the menus and the actions of the menu table their captions and hints; an action without a hint
// of its own shows its caption as hint. `title` is the application's title.
void ApplyMainMenuTexts(TMainActionList& actions, const TTextLookup& text, const QString& title);
