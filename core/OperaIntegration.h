#pragma once

#include <QString>
#include <QStringList>

// Opera's own files as the set-up edits them: the context menus' items and the download types that the
// plug-in claims. `lines` are a file's lines; folders end in "/".

// Sets, replaces or removes `key` in the menu section; a new item goes after the first line of the
// section that holds `anchor` within its first five characters. True when a line was inserted.
bool SetOperaMenuItem(QStringList& lines, const QString& section, const QString& key, bool remove,
                      const QString& anchor, const QString& value);
// The program's items in the links', images' and page's context menus of the Opera in `folder`.
void AddOperaMenuItems(const QString& folder);
void RemoveOperaMenuItems(const QString& folder);

// Claims the MIME type `type` for the plug-in at `plugin` (empty: gives it back) in "[File Types]".
void SetOperaFileType(QStringList& lines, const QString& type, const QString& plugin,
                      const QString& extensions);
// Every download type in every settings file of that Opera; true when at least one file was changed.
bool RegisterOperaMimeTypes(const QString& folder, const QString& plugin);

// The Opera folder a recorded command line starts from ("" when it names none).
QString OperaFolderFromCommandLine(const QString& commandLine);
// Whether the folder holds an Opera program.
bool HoldsOpera(const QString& folder);
