#pragma once

#include <QObject>
#include <QString>

#include "platform/ProcessFileLock.h"

class TMainActionList;
class TMainForm;

// The File menu's download-list commands: a new empty list, another list opened, the list saved under
// another name. Each asks first, lets the user choose the file, and after every question and dialog takes
// the main window's current list again. A child of the window.
class TListFileActions : public QObject {
    Q_OBJECT
public:
    TListFileActions(TMainForm& form, TMainActionList& actions);

    void NewList();
    void LoadList();
    void SaveListAs();
    // Makes the list file at `path` the download list (the old one is written as it goes) and the one
    // the next start opens; another process's list is refused with a message. False when it was not
    // opened.
    bool OpenList(const QString& path);

private:
    TMainForm& Form;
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
