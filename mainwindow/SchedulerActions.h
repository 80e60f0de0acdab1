#pragma once

#include <QObject>
#include <functional>

class QAction;
class TMainForm;

// The main window's commands around the scheduler, the after-done actions and the dial-up connection.
// Every command is an action with an update rule that only reads state (run on every tick of the main
// timer) and an execute rule; checkable ones flip their check before the execute rule runs.
class TSchedulerActions : public QObject {
    Q_OBJECT
public:
    explicit TSchedulerActions(TMainForm& form);

    QAction* SheduleFileAction = nullptr;
    QAction* ShedulerAction = nullptr;
    QAction* AutoShutDownAction = nullptr;
    QAction* AutoHangUpAction = nullptr;
    QAction* AutoShutParentAction = nullptr;
    QAction* AutoQuitAction = nullptr;
    QAction* AutoHibernateAction = nullptr;
    QAction* AutoStandByAction = nullptr;
    QAction* DialAction = nullptr;

    // Opens the settings window on a page (11 the scheduler, 3 dial-up); empty until that window exists.
    std::function<void(int page)> OpenOptionsPage;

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
    QAction* MakeAction(const char* name, bool checkable, void (TSchedulerActions::*execute)());
    QString Text(int section, int id) const;
    QString OnceSuffix() const;
    // Hibernate and stand-by share one rule: `value` is the AutoShutDown value the action stands for.
    void PowerChoiceUpdate(QAction* action, int value, int captionID);
    void PowerChoiceExecute(QAction* action, int value, int captionID);

    TMainForm& Form;
    int LastDisconnectCheck = -1;
};
