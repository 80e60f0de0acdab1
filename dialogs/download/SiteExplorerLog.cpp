// The site explorer's log panel: the current site's listing log, newest lines first shown and older ones
// brought in a second later, with copy and save.
#include "dialogs/download/SiteExplorerF.h"

#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Counts log entries, not rows: an entry whose text has several lines takes several rows.
constexpr int kShownAtOnce = 31;
// Older entries come in a single step per shown log. Of 500 entries, ShowLog adds indices 469 to
// 499 and TimerTimer then 298 to 468; what lies before that is reached through FullLogLines.
constexpr int kOlderPerStep = 171;

QString TimeText(const TLogItem& item)
{
    return item.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A kind outside 0 to 3 gets the information icon instead of indexing past the table.
QIcon KindIcon(int kind)
{
    static const QStyle::StandardPixmap pixmaps[4] = {QStyle::SP_ArrowRight, QStyle::SP_ArrowLeft,
                                                      QStyle::SP_MessageBoxInformation,
                                                      QStyle::SP_MessageBoxCritical};
    return QApplication::style()->standardIcon(pixmaps[kind >= 0 && kind < 4 ? kind : 2]);
}

// Mode 1 stripes by the entry's own number, so the rows of one entry share a colour and older rows
// put in above do not shift the stripes. Any mode but 1 and 2 gives an invalid colour, which
// AddLogRows takes as leaving the background alone.
QColor RowColour(int colourMode, const TLogItem& item)
{
    static const QColor byKind[4] = {QColor(0xF0, 0xF0, 0xFF), QColor(0xF0, 0xFF, 0xF0), QColor(Qt::white),
                                     QColor(0xFF, 0xE8, 0xE8)};
    if (colourMode == 1)
        return item.Number % 2 ? QColor(Qt::white) : QColor(0xF2, 0xF2, 0xF2);
    if (colourMode == 2)
        return byKind[item.Kind <= lkError ? int(item.Kind) : 2];
    return {};
}

// A log line as the file and the clipboard take it; further lines of its text are indented under the
// first one's text.
QStringList LineTexts(const QString& number, const QString& time, const QString& text)
{
    const QString head = number + " " + time;
    const QStringList parts = text.trimmed().split(QStringLiteral("\r\n"));
    QStringList lines{head + " " + parts.first()};
    // Number 7 and a 19-character time make a head of 21 characters, so further lines start with
    // 22 spaces.
    for (qsizetype p = 1; p < parts.size(); ++p)
        lines << QString(head.size() + 1, ' ') + parts[p].trimmed();
    return lines;
}

} // namespace

// Choosing the log already shown does nothing unless forced, which keeps the rows and the scroll
// position. The log being left is written to once more, so it must still exist at this point.
void TSiteExplorerForm::ShowLog(TLogList* log, bool force)
{
    if (log == ShownLog && !force)
        return;
    if (ShownLog)
        ShownLog->Filter = -1;
    ShownLog = log;
    LogListView->clear();
    OlderLogLinesPending = false;
    if (!log)
        return;
    log->Filter = 0;
    // 100 entries give 69, leaving 69 older ones for the timer; 31 or fewer give 0 and nothing is
    // pending.
    const int first = std::max(0, log->Count() - kShownAtOnce);
    OlderLogLinesPending = first > 0;
    for (int i = first; i < log->Count(); ++i)
        AddLogRows(log->Item(i), -1);
    // For an empty log the index is -1, for which the tree returns null.
    if (QTreeWidgetItem* last = LogListView->topLevelItem(LogListView->topLevelItemCount() - 1))
        LogListView->scrollToItem(last);
}

// Adds one row per line of the entry's text, at the end if at is negative, otherwise from position
// at downwards. Just the first row gets a number and a time; LogLines recognises continuation rows
// by their empty first column.
void TSiteExplorerForm::AddLogRows(const TLogItem& item, int at)
{
    const QStringList parts = item.Text.split(QStringLiteral("\r\n"));
    const int mode =
        ProgrammOptions() && !MainWindowServices()->IsHistoryShown() ? ProgrammOptions()->LVColorMode : 0;
    const QColor colour = RowColour(mode, item);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        auto* row = new QTreeWidgetItem;
        if (p == 0) {
            row->setText(0, QString::number(item.Number));
            row->setIcon(0, KindIcon(int(item.Kind)));
            row->setText(1, TimeText(item));
            row->setText(2, parts[p]);
        } else {
            row->setText(2, parts[p].trimmed());
        }
        if (colour.isValid())
            for (int c = 0; c < 3; ++c)
                row->setBackground(c, colour);
        if (at < 0)
            LogListView->addTopLevelItem(row);
        else
            LogListView->insertTopLevelItem(at++, row);
    }
}

void TSiteExplorerForm::LogLineAdded(const TLogList& log, const TLogItem& line)
{
    if (&log != ShownLog)
        return;
    AddLogRows(line, -1);
    // While the list has the focus it is not scrolled, so a user reading older lines is not pulled
    // away from them.
    if (!LogListView->hasFocus())
        LogListView->scrollToItem(LogListView->topLevelItem(LogListView->topLevelItemCount() - 1));
}

void TSiteExplorerForm::TimerTimer()
{
    if (!OlderLogLinesPending || !ShownLog || LogListView->topLevelItemCount() == 0)
        return;
    OlderLogLinesPending = false;
    // Running numbers count every line ever added; the dropped ones are no longer in the log.
    const int firstShown = LogListView->topLevelItem(0)->text(0).toInt() - 1 - ShownLog->DroppedCount;
    // A first row numbered 470 with 50 entries dropped gives index 419, so this step starts at
    // 248. If the shown entries have since been dropped themselves, firstShown is not positive and
    // the loop adds nothing.
    const int from = std::max(0, firstShown - kOlderPerStep);
    int at = 0;
    for (int i = from; i < firstShown && i < ShownLog->Count(); ++i) {
        // The growth in rows tells how far to move on, since one entry may add several.
        const int before = LogListView->topLevelItemCount();
        AddLogRows(ShownLog->Item(i), at);
        at += LogListView->topLevelItemCount() - before;
    }
    QTreeWidgetItem* current = LogListView->selectedItems().value(0);
    LogListView->scrollToItem(current ? current
                                      : LogListView->topLevelItem(LogListView->topLevelItemCount() - 1));
}

// Expects rows in display order: a continuation row is indented by the last head seen before it,
// or not at all if there was none.
QStringList TSiteExplorerForm::LogLines(const QList<QTreeWidgetItem*>& rows) const
{
    QStringList lines;
    int indent = 0;
    for (const QTreeWidgetItem* row : rows) {
        if (!row->text(0).isEmpty()) {
            const QString head = row->text(0) + " " + row->text(1);
            indent = int(head.size()) + 1;
            lines << head + " " + row->text(2);
        } else {
            lines << QString(indent, ' ') + row->text(2);
        }
    }
    return lines;
}

// Goes through the rows from the top, which gives LogLines the order it needs.
QStringList TSiteExplorerForm::SelectedLogLines() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < LogListView->topLevelItemCount(); ++i)
        if (LogListView->topLevelItem(i)->isSelected())
            rows << LogListView->topLevelItem(i);
    return LogLines(rows);
}

// Reads the log itself, so entries that were never brought into the list are included.
QStringList TSiteExplorerForm::FullLogLines() const
{
    QStringList lines;
    if (ShownLog)
        for (const TLogItem& item : ShownLog->Items)
            lines << LineTexts(QString::number(item.Number), TimeText(item), item.Text);
    return lines;
}

// The suggested name comes from the host of the folder selected in the tree, not from the log
// whose lines are saved.
void TSiteExplorerForm::SaveLog(const QStringList& lines)
{
    if (lines.isEmpty() || !MainWindow)
        return;
    const TMainHost* host = HostOf(SelectedFolder());
    MainWindow->SaveLogToFile(lines, host ? host->HostName() + ".log" : QStringLiteral("default.log"), this);
}
