#pragma once

#include <QDateTime>
#include <QString>

class QAction;
class QMenu;
class TMainActionList;
class TMainForm;

// The main window's global switches: the automatic start of all downloads (at program start, when the
// connection comes up, at a chosen time), reconnecting, the event sounds and the number of downloads
// that run at once; and the size check of the selected downloads.
class TAutomationActions {
public:
    TAutomationActions(TMainForm& form, TMainActionList& actions);

    // The maximum-downloads menu: ten items "1" to "10".
    QMenu* MaxDownloadsMenu() const { return MaxDownloadsPopupMenu; }
    void MaxDownloadsPopupMenuPopup();
    void MaxDownloadsMenuItemClick(const QString& caption);
    // What the user typed into the timed-start question: minutes from now, a time of day (today, or
    // tomorrow once it has passed) or a date and time. Invalid when it cannot be read.
    static QDateTime ParseStartMoment(const QString& answer, const QDateTime& now);

private:
    TMainForm& Form;
    TMainActionList& Actions;
    QMenu* MaxDownloadsPopupMenu = nullptr;

    QString Text(int section, int id) const;
    void Register();
    void BuildMaxDownloadsMenu();
    void ExecuteMaxDownloadsButton();
    void UpdateAutoStartAll(QAction& action, bool online);
    void ExecuteAutoStartAll(bool online);
    void UpdateAutoStartAllOnTime(QAction& action);
    void ExecuteAutoStartAllOnTime();
    QList<int> SizeCheckIDs() const;
};
