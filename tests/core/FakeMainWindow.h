#pragma once

// A recording main window for tests of any layer: set its public fields to shape what it answers, read
// `Messages` and `Calls` to see what the code under test asked of it. Install it with
// TFakeMainWindowScope so that MainWindowServices() answers it for one test.

#include "core/MainWindowServices.h"
#include "core/ServiceHost.h"

#include <QDir>
#include <QMap>
#include <QStringList>

struct TFakeMessage {
    int Kind = 0;
    QString Title;
    QString Text;
    int Seconds = 0;
    QString Buttons;
    QString DefaultButton;
    QString CheckBoxCaption; // empty for the plain message box
};

class TFakeMainWindow : public IMainWindowServices {
public:
    // Answers given to the message boxes in turn; once used up, each box answers its default button.
    QList<int> MessageAnswers;
    // State of the check box handed back by a box with one (unset: left as passed in).
    QList<bool> CheckBoxAnswers;
    bool HistoryShown = false;
    bool PortalShown = false;
    bool UserActive = false;
    QList<TViewColumn> ListColumns;
    QList<int> LogWidths;
    // Hot-key ids that RegisterHotKey refuses (as if another program held the combination).
    QList<int> RefusedHotKeys;
    QString Program = QDir::tempPath() + "/";
    QString Data = QDir::tempPath() + "/";
    QString Temp = QDir::tempPath() + "/";

    QList<TFakeMessage> Messages;
    // Every other call as one text: "BroadcastSettingsChanged", "SetRunAtLogon 1", "RegisterHotKey 1 6 79",
    // "UnregisterHotKey 3", "RefreshLogTabs".
    QStringList Calls;
    // Registered hot keys: id -> (modifiers, key).
    QMap<int, QPair<int, int>> HotKeys;

    int CallCount(const QString& prefix) const
    {
        int count = 0;
        for (const QString& call : Calls)
            count += call.startsWith(prefix) ? 1 : 0;
        return count;
    }

    bool IsPresent() const override { return true; }
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        Messages.append({message.Kind, message.Title, message.Text, message.Seconds, message.Buttons,
                         message.DefaultButton, message.CheckBoxCaption});
        if (message.CheckBox && !CheckBoxAnswers.isEmpty())
            *message.CheckBox = CheckBoxAnswers.takeFirst();
        return NextAnswer(message.DefaultButton);
    }
    void BroadcastSettingsChanged() override { Calls.append("BroadcastSettingsChanged"); }
    void SetRunAtLogon(bool enabled) override
    {
        Calls.append(QString("SetRunAtLogon %1").arg(enabled ? 1 : 0));
    }
    bool IsHistoryShown() const override { return HistoryShown; }
    bool IsPortalShown() const override { return PortalShown; }
    bool IsUserActive() const override { return UserActive; }
    QList<TViewColumn> ListViewColumns() const override { return ListColumns; }
    QList<int> LogViewColumnWidths() const override { return LogWidths; }
    void RefreshLogTabs() override { Calls.append("RefreshLogTabs"); }
    bool RegisterHotKey(int id, int modifiers, int virtualKey) override
    {
        Calls.append(QString("RegisterHotKey %1 %2 %3").arg(id).arg(modifiers).arg(virtualKey));
        if (RefusedHotKeys.contains(id))
            return false;
        HotKeys.insert(id, {modifiers, virtualKey});
        return true;
    }
    void UnregisterHotKey(int id) override
    {
        Calls.append(QString("UnregisterHotKey %1").arg(id));
        HotKeys.remove(id);
    }
    QString ProgramFolder() const override { return Program; }
    QString DataFolder() const override { return Data; }
    QString TempFolder() const override { return Temp; }

private:
    int NextAnswer(const QString& defaultButton)
    {
        return MessageAnswers.isEmpty() ? MessageButtonResult(defaultButton) : MessageAnswers.takeFirst();
    }
};

// Installs a fake for the lifetime of the scope and restores what was installed before.
class TFakeMainWindowScope {
public:
    explicit TFakeMainWindowScope(IMainWindowServices& fake) : Scope({.MainWindow = &fake}) {}

private:
    TServiceScope Scope;
};
