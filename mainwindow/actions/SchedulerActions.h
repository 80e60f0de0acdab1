#pragma once

#include <QList>
#include <QString>

class QAction;
class TMainActionList;
struct TMessageDialog;
class TMyRas;
class TDialUpForm;

// What the scheduler, dial-up and after-done commands need of the main window.
class ISchedulerActionsHost {
public:
    virtual ~ISchedulerActionsHost() = default;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<int> SelectedDownloadIDs() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    virtual void RequestListRefresh() = 0;
    // Seconds since the program started, raised by each tick of the main timer.
    virtual int TimerSeconds() const = 0;
    virtual void ShowOptionsDialog(int page) = 0;
    // Asks whether an after-done choice holds once or always; Cancel clears `checked`.
    virtual void ConfirmAfterDoneAction(const QString& question, bool& checked, bool& once) = 0;
    // The scheduler command's hint, its pictures and the skin's own picture count.
    virtual QString ShedulerActionHint() = 0;
    virtual void ShowActionPicture(QAction& action, int index, int checkedIndex, bool force) = 0;
    virtual int OwnActionPictureCount() const = 0;
    virtual bool IsRunningScheduledStart() const = 0;
    // A scheduler plug-in takes the command over (and, with `showSettings`, shows its settings).
    virtual bool IsSchedulerReplacedByPlugin(bool showSettings) = 0;
    // Dial-up: the connection support (null until it is set up), setting it up, its window, dialling.
    virtual TMyRas* DialUp() const = 0;
    virtual bool InitDialUp() = 0;
    virtual TDialUpForm* DialUpWindow() const = 0;
    virtual void Dial() = 0;
};

// The main window's commands around the scheduler, the after-done actions and the dial-up connection,
// registered in the main action list. The checkable ones act as a click on their check mark: the execute
// rule takes the opposite of what the settings hold now, since the update rule that runs just before it
// shows the settings again.
class TSchedulerActions {
public:
    TSchedulerActions(ISchedulerActionsHost& form, TMainActionList& actions);

    QAction* SheduleFileAction = nullptr;
    QAction* ShedulerAction = nullptr;
    QAction* AutoShutDownAction = nullptr;
    QAction* AutoHangUpAction = nullptr;
    QAction* AutoShutParentAction = nullptr;
    QAction* AutoQuitAction = nullptr;
    QAction* AutoHibernateAction = nullptr;
    QAction* AutoStandByAction = nullptr;
    QAction* DialAction = nullptr;

    // Runs every update rule of these actions.
    void Update();

    void SheduleFileActionUpdate();
    void SheduleFileActionExecute();
    void ShedulerActionUpdate();
    void ShedulerActionExecute();
    void AutoShutDownActionUpdate();
    void AutoShutDownActionExecute();
    void AutoHangUpActionUpdate();
    void AutoHangUpActionExecute();
    void AutoShutParentActionUpdate();
    void AutoQuitActionUpdate();
    void AutoQuitActionExecute();
    void AutoHibernateActionUpdate();
    void AutoHibernateActionExecute();
    void AutoStandByActionUpdate();
    void AutoStandByActionExecute();
    void DialActionUpdate();
    void DialActionExecute();
    QString DialActionHint() const;

    int DialTag = 0; // -2 once dial-up support was looked for, -8 once a connection was adopted or hung up

private:
    QAction* Register(const char* name, bool checkable, void (TSchedulerActions::*execute)(),
                      void (TSchedulerActions::*update)());
    QString OnceSuffix() const;
    // Hibernate and stand-by share one rule: `value` is the AutoShutDown value the action stands for.
    void PowerChoiceUpdate(QAction* action, int value, int captionID);
    void PowerChoiceExecute(int value, int captionID);

    ISchedulerActionsHost& Form;
    TMainActionList& ActionList;
    int LastDisconnectCheck = -1;
};
