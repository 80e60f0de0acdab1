// The View menu's log command (F5): the log panel below the download list shown or hidden, and its
// height kept across starts.
#include "mainwindow/MainF.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <cmath>

#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/listview/LogPanel.h"

namespace {

// Lower limit in pixels for both halves: the panel's height and what the list above it is asked to
// keep.
constexpr int kMinLogHeight = 70;
const QString UseLogName = QStringLiteral("UseLog");
const QString LogHeightName = QStringLiteral("LogTabControlHeight");

// Null when there is no panel or its parent is no splitter; callers then leave the layout alone.
QSplitter* LogSplitterOf(QWidget* panel)
{
    return panel ? qobject_cast<QSplitter*>(panel->parentWidget()) : nullptr;
}

} // namespace

void TMainForm::RegisterLogActions()
{
    QAction* log = ActionList->Add(
        QStringLiteral("UseLogAction"),
        [this](TMainActionList::TSender sender) { UseLogActionExecute(sender == TMainActionList::ByUser); },
        // The log belongs to downloads: no panel under the history or the portal.
        [this](QAction& action) { action.setEnabled(!IsHistoryShown() && !IsPortalShown()); });
    log->setCheckable(true);
    log->setShortcut(QKeySequence(Qt::Key_F5));
    ActionList->Menu(QStringLiteral("ViewMenuItem"))->addAction(log);
    QSplitter* splitter = LogSplitterOf(LogPanel);
    if (!splitter)
        return;
    // The panel keeps its height when the window changes size; the list takes the rest.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // QSplitter emits this for a moved handle, not for setSizes, so the correction below does not
    // call itself again.
    connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
        if (!LogPanel->isVisible())
            return;
        const QList<int> sizes = splitter->sizes();
        // Sizes {500, 40} become {470, 70}. When both together have 70 or less there is nothing to
        // share out and they stay.
        if (sizes.size() == 2 && sizes[1] < kMinLogHeight && sizes[0] + sizes[1] > kMinLogHeight)
            splitter->setSizes({sizes[0] + sizes[1] - kMinLogHeight, kMinLogHeight});
        // The sizes are read again so that the corrected height is stored, not the one the drag
        // left.
        SettingsStore->WriteSetting(LogHeightName, QString::number(splitter->sizes().value(1)));
    });
}

bool TMainForm::LogPanelWanted() const
{
    const QAction* log = ActionList ? ActionList->Action(QStringLiteral("UseLogAction")) : nullptr;
    return log && log->isChecked();
}

// Any stored value shows the panel; none hides it.
void TMainForm::RestoreLogPanel()
{
    QAction* log = ActionList->Action(QStringLiteral("UseLogAction"));
    // The check mark must be set before the call below, which reads it through LogPanelWanted.
    log->setChecked(!SettingsStore->ReadSetting(UseLogName).isEmpty());
    UseLogActionExecute(false);
}

// Brings the panel in line with the action's check mark. Only byUser stores the choice, so
// restoring or revealing the panel does not change it.
void TMainForm::UseLogActionExecute(bool byUser)
{
    QSplitter* splitter = LogSplitterOf(LogPanel);
    if (!splitter || !SettingsStore)
        return;
    if (!LogPanelWanted()) {
        if (byUser)
            SettingsStore->WriteSettings(
                {{UseLogName, QString()}, {LogHeightName, QString::number(LogPanel->height())}});
        LogPanel->hide();
        LogPanel->setEnabled(false);
        return;
    }
    bool stored = false;
    // Text that is no number counts as not stored: with pages 600 high the panel gets 200. A
    // stored 50 is raised to 70.
    int height = SettingsStore->ReadSetting(LogHeightName).toInt(&stored);
    if (!stored)
        height = int(std::lround(ListPages->height() / 3.0));
    height = std::max(height, kMinLogHeight);
    LogPanel->setEnabled(true);
    if (!IsHistoryShown() && !IsPortalShown())
        LogPanel->show();
    if (byUser)
        SettingsStore->WriteSetting(UseLogName, QStringLiteral("1"));
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A total of 600 and a height of 200 give {400, 200}.
    splitter->setSizes({std::max(total - height, kMinLogHeight), height});
    LogPanel->ShowLog(FocusedDownloadID(), -1);
    FormResize();
}

void TMainForm::RevealLogPanel()
{
    if (LogPanelWanted())
        return;
    // The mark is set first for LogPanelWanted; UseLog stays unwritten, so the next start follows
    // the user's own choice.
    ActionList->Action(QStringLiteral("UseLogAction"))->setChecked(true);
    UseLogActionExecute(false);
}
