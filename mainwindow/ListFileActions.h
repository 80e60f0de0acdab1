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
public:
    TListFileActions(TMainForm& form, TMainActionList& actions);

    void NewList();
    void LoadList();
    void SaveListAs();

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
