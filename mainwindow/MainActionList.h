#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class QWidget;

// The main window's commands. Each command is one QAction, found by its object name; menus, tool buttons,
// the tray menu, hot keys and the list view all trigger the same action. An action's update rule only
// reads state and sets what is shown (visible, enabled, caption); all update rules run from UpdateAll,
// which the list runs itself twice a second, whenever a menu opens and when RequestUpdate asks (the
// selection changed). The execute rule runs only after the update rule has run again and left the
// action enabled, so a command never acts on a state that changed since its menu was drawn.
class TMainActionList : public QObject {
    Q_OBJECT
public:
    // Whether a command came from the user (menu, key, button) or from the program's own call; some
    // commands act differently on the two.
    enum TSender { ByUser, ByProgram };
    using TUpdateRule = std::function<void(QAction& action)>;
    using TExecuteRule = std::function<void(TSender sender)>;

    // The actions become children of `window`, so their shortcuts work while it has the focus.
    explicit TMainActionList(QWidget* window);
    ~TMainActionList() override;

    // The action of that object name; null when none is registered.
    QAction* Action(const QString& name) const;
    // Registers an action made elsewhere under its object name and answers it; the caller keeps its own
    // connections. A name already registered keeps its first action, which is answered.
    QAction* Add(QAction* action);
    // Creates and registers an action with its rules (an action without an update rule is always enabled).
    QAction* Add(const QString& name, TExecuteRule execute, TUpdateRule update = {});
    // Replaces the rules of a registered action.
    void SetRules(const QString& name, TExecuteRule execute, TUpdateRule update);
    QList<QAction*> Actions() const { return Ordered; }

    // Runs every update rule now.
    void UpdateAll();
    // Runs the update rule of one action now.
    void Update(const QString& name);
    // Runs UpdateAll once the event loop is next idle; many requests in a row cost one run.
    void RequestUpdate();
    // Runs the action's update rule, then its execute rule when the action is enabled; false when the
    // action is unknown or disabled.
    bool Execute(const QString& name, TSender sender = ByProgram);

    // The top-level menu of that object name in the window's menu bar, created at the end when missing.
    QMenu* Menu(const QString& name);
    // Appends the registered actions to the menu, in order; an empty name adds a separator.
    void AddToMenu(const QString& menuName, const QStringList& actionNames);

private:
    struct TRules {
        TExecuteRule Execute;
        TUpdateRule Update;
    };
    QWidget* Window;
    QHash<QString, QAction*> ByName;
    QList<QAction*> Ordered;
    QHash<const QAction*, TRules> Rules;
    QTimer* IdleTimer = nullptr;
    bool UpdatePending = false;

    void RunUpdate(QAction& action);
    void Triggered(QAction* action);
};
