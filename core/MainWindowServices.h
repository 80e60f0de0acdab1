#pragma once

#include <QList>
#include <QString>

class QObject;

// Message kinds: also the icon index and the choice of the default title.
enum TMessageKind { mkError = 0, mkWarning = 1, mkInformation = 2, mkQuestion = 3 };

// Answers of the message box (the platform's modal results).
enum TMessageResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The answer a button word stands for: "OK" 1, "YES"/"REPLACE" 6, "NO"/"RENAME" 7, "CANCEL" 2, else 0.
int MessageButtonResult(const QString& buttonWord);

// One message box. A call names only what it sets:
//   ShowMessageDialog({.Kind = mkQuestion, .Title = title, .Text = text, .Seconds = 30,
//                      .Buttons = "YES NO", .DefaultButton = "YES"})
// `Buttons` is a blank-separated list of "OK", "YES", "NO", "CANCEL", "REPLACE", "RENAME"; when `Seconds`
// > 0 the default button's answer is taken once the count-down runs out.
struct TMessageDialog {
    int Kind = mkInformation; // a TMessageKind: the picture and the standard title
    QString Title = {};       // empty: the kind's standard title
    QString Text = {};
    int Seconds = 0;
    QString Buttons = QStringLiteral("OK");
    QString DefaultButton = QStringLiteral("OK");
    bool NonModal = false; // only shown: the call answers 0 at once
    bool OnTop = false;
    QObject* Owner = nullptr;     // nullptr: the main window
    QString YesCaption = {};      // caption of the YES or REPLACE button; empty keeps the standard one
    QString RenameCaption = {};   // caption of the RENAME button
    QString CheckBoxCaption = {}; // the caption of the check box that one of the two below asks for
    // A check box, shown ticked, while *CheckBox is true on entry; *CheckBox receives its state.
    bool* CheckBox = nullptr;
    // "Do not ask again": offered unticked while *DontAsk is true; ticking it clears *DontAsk and saves
    // the settings.
    bool* DontAsk = nullptr;
};

// The yes-or-no question that a setting can switch off: a 30-second count-down, YES by default, and
// "do not ask again" bound to *ask (the caller writes *ask back into its setting once the box is closed).
TMessageDialog DontAskAgainQuestion(const QString& text, bool* ask);

// One column of a list view as the main window shows it: the layout slot it carries and its width.
struct TViewColumn {
    int Tag = 0;
    int Width = 0;
};

// What the core needs of the main window. TMainForm implements it; MainWindowServices() answers a
// do-nothing stand-in while no main window exists, so callers never test for null.
class IMainWindowServices {
public:
    virtual ~IMainWindowServices() = default;

    // False only for the stand-in: settings code skips its main-window steps then.
    virtual bool IsPresent() const = 0;

    // The message box; answers a TMessageResult (0 for a box that is only shown).
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;

    // Tells the toolbar bands and other windows that the stored settings changed. Never fails.
    virtual void BroadcastSettingsChanged() = 0;
    // Writes or removes the start-at-logon entry.
    virtual void SetRunAtLogon(bool enabled) = 0;

    // The shown category is a history node (ID above 99999) / the portal pane (70000..99999).
    virtual bool IsHistoryShown() const = 0;
    virtual bool IsPortalShown() const = 0;
    // The user counts as active (the smart speed mode limits the speed then).
    virtual bool IsUserActive() const = 0;

    // The main list view's columns in view order (it carries the history layout while the history is
    // shown) and the widths of the log view's columns; empty while the views do not exist.
    virtual QList<TViewColumn> ListViewColumns() const = 0;
    virtual QList<int> LogViewColumnWidths() const = 0;

    // The log panel shows a log whose workers changed: rebuild its tabs.
    virtual void RefreshLogTabs() = 0;

    // System-wide hot keys of the main window (ids 1 to 7); modifiers as HotKeyModifiers answers them.
    virtual bool RegisterHotKey(int id, int modifiers, int virtualKey) = 0;
    virtual void UnregisterHotKey(int id) = 0;

    // The main window's folders, each ending in "/".
    virtual QString ProgramFolder() const = 0;
    virtual QString DataFolder() const = 0;
    virtual QString TempFolder() const = 0;
};

// The do-nothing stand-in: no dialogs (a message box answers its default button at once), no views, no
// hot keys; the program folder is the executable's folder, the data folder the program's owner-only folder
// in the system temp folder, and the temp folder its "temp/".
class TNoMainWindowServices : public IMainWindowServices {
public:
    bool IsPresent() const override { return false; }
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        return MessageButtonResult(message.DefaultButton);
    }
    void BroadcastSettingsChanged() override {}
    void SetRunAtLogon(bool) override {}
    bool IsHistoryShown() const override { return false; }
    bool IsPortalShown() const override { return false; }
    bool IsUserActive() const override { return false; }
    QList<TViewColumn> ListViewColumns() const override { return {}; }
    QList<int> LogViewColumnWidths() const override { return {}; }
    void RefreshLogTabs() override {}
    bool RegisterHotKey(int, int, int) override { return false; }
    void UnregisterHotKey(int) override {}
    QString ProgramFolder() const override;
    QString DataFolder() const override;
    QString TempFolder() const override;
};

// Never null: the installed services (core/ServiceHost.h), or the do-nothing stand-in.
IMainWindowServices* MainWindowServices();
