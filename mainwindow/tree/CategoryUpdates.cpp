// The check of the automatic-update categories (the children of node 5): a category whose schedule is
// on, whose trigger fired and whose time has come has its downloads queued again.
#include <QDateTime>
#include <cmath>

#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/tree/CategoryTree.h"

bool CategoryUpdateDue(const TNodeSheduleData& schedule, const QDateTime& now)
{
    // Days of the week as the schedule writes them: 1 Sunday to 7 Saturday.
    const QChar today = QChar('0' + now.date().dayOfWeek() % 7 + 1);
    if (schedule.SType == 2 && !schedule.SDaysOfWeek.contains(today))
        return false;
    if (schedule.SActionType != 0)
        return true;
    const QDateTime last = DaysToDateTime(schedule.SLastUpdateTime);
    if (schedule.SType == 0)
        return now > last.addSecs(qint64(schedule.SPeriod) * 60);
    const double days = DateTimeToDays(now);
    return last.date() < now.date() && days - std::floor(days) > schedule.STime;
}

void TCategoryTree::CheckCategoryUpdates(int trigger, const QDateTime& now)
{
    if (!Nodes() || !Commands.QueueCategory)
        return;
    QList<int> due;
    for (const auto& node : Nodes()->Nodes)
        if (node->ParentID == nidAutoUpdate && node->Schedule && node->Schedule->SActive &&
            node->Schedule->SActionType == trigger && CategoryUpdateDue(*node->Schedule, now))
            due << node->ID;
    for (int id : due) {
        // Queuing may ask about a clash: the category is looked up again afterwards.
        const TMyNode* node = Nodes()->FindNode(id);
        if (!node || !node->Schedule)
            continue;
        Commands.QueueCategory(id, node->Schedule->SType != 0);
        if (TMyNode* current = Nodes() ? Nodes()->FindNode(id) : nullptr; current && current->Schedule)
            current->Schedule->SLastUpdateTime = DateTimeToDays(now);
    }
}

void TMainForm::CheckCategoryUpdates(int trigger)
{
    if (TreeView)
        TreeView->CheckCategoryUpdates(trigger, Now());
}
