#pragma once

#include <QString>

class QRecursiveMutex;
class T3RKRegistry;
class TProgrammOptions;
class THistoryInterface;
class TMyNodeList;
class TDownloadFileList;
class TSitePasswordList;
class TRefererList;
class TLanguage;

// The program's folders, each ending in "/".
struct TMainFolders {
    QString Program;
    QString Data;
    QString Temp;
    QString Skins;
    QString Preview;
    QString Urls;
};

// The long-lived services the program owns and hands to its main window. The window reads them and never
// frees them; each one exists from its start-up step until its shutdown step, so a null pointer means
// "not yet" or "no longer".
struct TProgramServices {
    TMainFolders Folders;
    // The handle goes to the registry only where the add-ins can find it (a portable copy that was not
    // installed keeps it in its INI file).
    bool PublishHandleInRegistry = true;
    T3RKRegistry* SettingsStore = nullptr;
    QRecursiveMutex* GlobalLock = nullptr;
    TProgrammOptions* Options = nullptr;
    THistoryInterface* History = nullptr;
    TMyNodeList* Categories = nullptr;
    TDownloadFileList* DownloadList = nullptr;
    TSitePasswordList* Sites = nullptr;
    TRefererList* Referers = nullptr;
    TLanguage* Language = nullptr;
};

// What the main window asks of the program that owns the services.
class IProgramServices {
public:
    virtual ~IProgramServices() = default;
    virtual const TProgramServices& Services() const = 0;
    // The File menu's new and open list commands: the current list is written and freed (its views let go
    // of it first), and a new empty one on the same settings takes its place.
    virtual void FreeDownloadList() = 0;
    virtual TDownloadFileList* CreateDownloadList() = 0;
};
