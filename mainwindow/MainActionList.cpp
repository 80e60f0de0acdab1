/*
 * Keeps the window's commands in step with the program's state and runs them. Add files an action
 * under its object name and SetRules attaches its rules; after that a timer, an opening menu or
 * RequestUpdate leads to UpdateAll, which lets the rules set what is shown. A click and a program
 * call both end in Execute, which updates the one action first and gives up when that leaves it
 * disabled. An action must be registered before SetRules or AddToMenu can find it, as both pass
 * over unknown names.
 */
#include "mainwindow/MainActionList.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {
constexpr int IdleUpdateMs = 500;
}

TMainActionList::TMainActionList(QWidget* window) : QObject(window), Window(window)
{
    setObjectName(QStringLiteral("MainActionList"));
    IdleTimer = new QTimer(this);
    IdleTimer->setInterval(IdleUpdateMs);
    connect(IdleTimer, &QTimer::timeout, this, &TMainActionList::UpdateAll);
    IdleTimer->start();
}

TMainActionList::~TMainActionList() = default;

QAction* TMainActionList::Action(const QString& name) const
{
    return ByName.value(name);
}

QAction* TMainActionList::Add(QAction* action)
{
    if (!action)
        return nullptr;
    if (QAction* known = ByName.value(action->objectName()))
        return known;
    if (!action->parent())
        action->setParent(Window);
    Window->addAction(action);
    ByName.insert(action->objectName(), action);
    Ordered.append(action);
    return action;
}

QAction* TMainActionList::Add(const QString& name, TExecuteRule execute, TUpdateRule update)
{
    if (QAction* known = ByName.value(name))
        return known;
    auto* action = new QAction(Window);
    action->setObjectName(name);
    // Registered before SetRules, which looks the action up by name and would drop the rules of an
    // unknown one.
    Add(action);
    SetRules(name, std::move(execute), std::move(update));
    connect(action, &QAction::triggered, this, [this, action] { Triggered(action); });
    return action;
}

void TMainActionList::SetRules(const QString& name, TExecuteRule execute, TUpdateRule update)
{
    if (QAction* action = ByName.value(name))
        Rules.insert(action, {std::move(execute), std::move(update)});
}

void TMainActionList::RunUpdate(QAction& action)
{
    const auto rules = Rules.constFind(&action);
    if (rules != Rules.constEnd() && rules->Update)
        rules->Update(action);
}

void TMainActionList::UpdateAll()
{
    // Cleared before the walk, so that a request made by a rule during it schedules another run
    // instead of being lost.
    UpdatePending = false;
    // A rule may register or remove nothing, but it may open nothing either: walk a copy all the same.
    const QList<QAction*> actions = Ordered;
    for (QAction* action : actions)
        RunUpdate(*action);
}

void TMainActionList::Update(const QString& name)
{
    if (QAction* action = ByName.value(name))
        RunUpdate(*action);
}

void TMainActionList::RequestUpdate()
{
    if (UpdatePending)
        return;
    UpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        // An UpdateAll from the timer or a menu in the meantime has cleared the flag, and this run
        // is then not needed.
        if (UpdatePending)
            UpdateAll();
    });
}

bool TMainActionList::Execute(const QString& name, TSender sender)
{
    QAction* action = ByName.value(name);
    if (!action)
        return false;
    RunUpdate(*action);
    if (!action->isEnabled())
        return false;
    const auto rules = Rules.constFind(action);
    if (rules == Rules.constEnd() || !rules->Execute)
        return false;
    // The rule may open questions during which the list changes; it works on copies of its own.
    const TExecuteRule execute = rules->Execute;
    execute(sender);
    // The command may have changed the state other actions show, so they follow on a later pass of
    // the event loop.
    RequestUpdate();
    return true;
}

// Qt only triggers an enabled action, but the state may have moved on since the last update.
void TMainActionList::Triggered(QAction* action)
{
    Execute(action->objectName(), ByUser);
}

QMenu* TMainActionList::Menu(const QString& name)
{
    auto* mainWindow = qobject_cast<QMainWindow*>(Window);
    // A plain widget has no menu bar; AddToMenu then adds nothing.
    if (!mainWindow)
        return nullptr;
    QMenuBar* bar = mainWindow->menuBar();
    if (auto* menu = bar->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly))
        return menu;
    auto* menu = new QMenu(bar);
    menu->setObjectName(name);
    bar->addMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TMainActionList::UpdateAll);
    return menu;
}

void TMainActionList::AddToMenu(const QString& menuName, const QStringList& actionNames)
{
    QMenu* menu = Menu(menuName);
    if (!menu)
        return;
    for (const QString& name : actionNames) {
        if (name.isEmpty())
            menu->addSeparator();
        else if (QAction* action = ByName.value(name))
            menu->addAction(action);
    }
}
