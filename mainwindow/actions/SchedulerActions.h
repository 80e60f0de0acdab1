#pragma once

#include <QString>

class QAction;
class TMainActionList;
class TMainForm;

// The main window's commands around the scheduler, the after-done actions and the dial-up connection,
// registered in the main action list. The checkable ones act as a click on their check mark: the execute
// rule takes the opposite of what the settings hold now, since the update rule that runs just before it
// shows the settings again.
class TSchedulerActions {
public:
    TSchedulerActions(TMainForm& form, TMainActionList& actions);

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
    QString Text(int section, int id) const;
    QString OnceSuffix() const;
    // Hibernate and stand-by share one rule: `value` is the AutoShutDown value the action stands for.
    void PowerChoiceUpdate(QAction* action, int value, int captionID);
    void PowerChoiceExecute(int value, int captionID);

    TMainForm& Form;
    TMainActionList& ActionList;
    int LastDisconnectCheck = -1;
};
