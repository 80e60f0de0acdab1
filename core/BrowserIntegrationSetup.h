#pragma once

#include <QString>
#include <QStringList>

class TProgrammOptions;

// Puts the browser add-ins where the browsers find them and takes them away again. Each routine
// answers whether it installed something (install) or removed everything it had recorded (remove);
// with `messages` the user is told what happened, without it nothing is shown (start-up after an
// update). The options are saved after each change.

// The folder that holds the add-in files; empty: the program's folder.
inline QString AddinFolder;

// The program's Netscape-API plug-in file in the program folder, and the name its copies carry.
QString PluginSourceFile();
constexpr const char* PluginFileName = "npkv.so";
// Whether a path names a copy of the program's plug-in. Only such files are ever deleted, whatever a
// setting holds.
bool IsOwnPluginFile(const QString& path);

// The Internet Explorer modules (helper object, automation object and download hook, toolbar band),
// registered or unregistered through their own entry points, each loaded by its full path in the
// program folder. True when every module present answered success and at least one was present.
bool SetupIEModules(bool install);

// Mozilla-family browsers: install copies the plug-in into the "Plugins" folder that each browser
// names under the current user's "\SOFTWARE\Mozilla\<browser>\Extensions"; the copies go into
// `NM_dllsPath` ("|"-separated). Remove deletes them in order and stops at the first that cannot be
// deleted; that one and every later one stay in the list.
bool SetupMozillaPlugins(TProgrammOptions& options, bool install, bool messages);

// The Internet Explorer context-menu entries (written only when installing).
bool AddIEContextMenuEntries(bool install);
