#pragma once

#include <QString>

class T3RKRegistry;

// Copies the settings and the data files into a folder and back, as chosen by a selection mask of seven
// "0"/"1" characters: 1 settings ("options.kvr"), 2 with the computer-specific settings, 3 the site list
// ("sl.dat"), 4 the category tree, 5 the history, 6 the download list ("default.xml"), 7 the proxy list.
// Folders end in a separator. The steps run in a fixed order and stop at the first failure.
class TSettingsTransfer {
public:
    // `store` is the program's settings store; `downloadListFile` the current download list's file.
    TSettingsTransfer(T3RKRegistry& store, const QString& dataFolder, const QString& downloadListFile);

    bool ExportSettings(const QString& mask, const QString& folder);
    bool ImportSettings(const QString& mask, const QString& folder);

    // What the last import replaced; the program must not write these back before it ends.
    bool CategoriesImported = false;
    bool SettingsImported = false;
    // Why the last call failed, for the message box.
    QString LastError;

    // The values one computer keeps to itself, and those of the installation that never travel.
    static const QStringList& ComputerSpecificValues();
    static const QStringList& InstallationValues();

private:
    bool Copy(const QString& from, const QString& to);
    bool ExportSiteList(const QString& folder);
    bool ImportSiteList(const QString& folder);
    bool ExportStore(const QString& fileName, bool all);
    bool ImportStore(const QString& fileName, bool all);
    bool Skipped(const QString& relativeKey, const QString& name, bool all) const;

    T3RKRegistry& Store;
    QString Data;
    QString ListFile;
};
