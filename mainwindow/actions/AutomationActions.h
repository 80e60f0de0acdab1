#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class TMainActionList;
struct TMessageDialog;
class T3RKRegistry;
class QWidget;

// What the global switches need of the main window.
class IAutomationActionsHost {
public:
    virtual ~IAutomationActionsHost() = default;
    // The window itself: the parent of the menu and of the timed-start question.
    virtual QWidget* Window() = 0;
    virtual T3RKRegistry* Registry() const = 0;
    virtual QDateTime Now() const = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<int> SelectedDownloadIDs() const = 0;
    virtual void SelectDownloadIDs(const QList<int>& ids) = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // Asks whether a switch holds once or always; Cancel clears `checked`.
    virtual void ConfirmAfterDoneAction(const QString& question, bool& checked, bool& once) = 0;
    // The moment of the timed start of all downloads (invalid: none).
    virtual QDateTime TimedStartAll() const = 0;
    virtual void SetTimedStartAll(const QDateTime& moment) = 0;
    // The start when the connection comes up counts from now: the connection is taken as down.
    virtual void WatchConnectionForAutoStart() = 0;
};

// The main window's global switches: the automatic start of all downloads (at program start, when the
// connection comes up, at a chosen time), reconnecting, the event sounds and the number of downloads
// that run at once; and the size check of the selected downloads.
class TAutomationActions {
public:
    TAutomationActions(IAutomationActionsHost& form, TMainActionList& actions);

    // The maximum-downloads menu: ten items "1" to "10".
    QMenu* MaxDownloadsMenu() const { return MaxDownloadsPopupMenu; }
    void MaxDownloadsPopupMenuPopup();
    void MaxDownloadsMenuItemClick(const QString& caption);
    // What the user typed into the timed-start question: minutes from now, a time of day (today, or
    // tomorrow once it has passed) or a date and time. Invalid when it cannot be read.
    static QDateTime ParseStartMoment(const QString& answer, const QDateTime& now);

private:
    IAutomationActionsHost& Form;
    TMainActionList& Actions;
    QMenu* MaxDownloadsPopupMenu = nullptr;

    void Register();
    void BuildMaxDownloadsMenu();
    void ExecuteMaxDownloadsButton();
    void UpdateAutoStartAll(QAction& action, bool online);
    void ExecuteAutoStartAll(bool online);
    void UpdateAutoStartAllOnTime(QAction& action);
    void ExecuteAutoStartAllOnTime();
    QList<int> SizeCheckIDs() const;
};
