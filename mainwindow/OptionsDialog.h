#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class T3RKRegistry;

// What the settings dialog needs of the main window. The pages add what they need of it as they come.
class IOptionsDialogHost {
public:
    virtual ~IOptionsDialogHost() = default;
    virtual T3RKRegistry* SettingsStore() = 0;
    // The page shown when the dialog last closed, kept for the life of the process (0 at first).
    virtual int LastOptionsPage() const = 0;
    virtual void SetLastOptionsPage(int page) = 0;
    // Opens a topic ("::/settings.htm") of the program's help.
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // The program's message box with an OK button; `icon` as TMessageKind.
    virtual void ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner) = 0;
    // The URL parts the portal report never names, built into the program (none until the report exists).
    virtual QStringList PortalFixedIgnoreList() const { return {}; }
};
