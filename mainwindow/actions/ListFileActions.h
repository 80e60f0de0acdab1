#pragma once

#include <QObject>
#include <QString>

#include "platform/ProcessFileLock.h"

class QWidget;
class T3RKRegistry;
class TDownloadFileList;
class TMainActionList;
struct TMessageDialog;

// What the list-file commands need of the main window.
class IListFileHost {
public:
    virtual ~IListFileHost() = default;
    // The window itself: the parent of the commands and of their file dialogs.
    virtual QWidget* Window() = 0;
    virtual TDownloadFileList* DownloadList() const = 0;
    virtual T3RKRegistry* Registry() const = 0;
    virtual QString ProgramFolder() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // Writes the current list and takes the one in `path` (a new empty one when `empty`); false when the
    // file could not be opened.
    virtual bool ReplaceDownloadList(const QString& path, bool empty) = 0;
};

// The File menu's download-list commands: a new empty list, another list opened, the list saved under
// another name. Each asks first, lets the user choose the file, and after every question and dialog takes
// the main window's current list again. A child of the window.
class TListFileActions : public QObject {
    Q_OBJECT
public:
    TListFileActions(IListFileHost& form, TMainActionList& actions);

    void NewList();
    void LoadList();
    void SaveListAs();
    // Makes the list file at `path` the download list (the old one is written as it goes) and the one
    // the next start opens; another process's list is refused with a message. False when it was not
    // opened.
    bool OpenList(const QString& path);

private:
    IListFileHost& Form;
    // The list keeps the lock of the file it was opened from; the file it was saved as is held here, so
    // that no other process opens the file this one goes on writing.
    TProcessFileLock SavedAsLock;

    QString CurrentListFile() const;
    bool AskAbout(int questionId);
    // The folder of the current list file, else the program's folder.
    QString StartFolder() const;
    // A non-native dialog (named, so that it can be driven as any window); empty when cancelled.
    QString ChooseFile(bool save, const QString& proposal);
    void RememberList(const QString& path);
    // Another process holds the list file: the user is told, and nothing is written there.
    bool HeldElsewhere(const QString& path);
};
