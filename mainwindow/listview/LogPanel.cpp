/*
 * Shows the log of one download in a three-column tree, with a tab bar below that narrows it to
 * one worker. ShowLog is the centre: it lets go of the previous log, finds the new one by its
 * download ID, matches the tabs to its workers, hooks its OnAdd so that new lines reach AddLine,
 * and fills the tree from the log's end. The record is looked up by ID again when it is needed
 * instead of being kept as a pointer. Switching marks tab changes made by the code, so that they
 * don't start another ShowLog.
 */
#include "mainwindow/listview/LogPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "platform/ColumnMinimumWidths.h"
#include "platform/ViewGridLines.h"

namespace {

// A text's parts: split at each line feed, or at carriage returns where there is none, each trimmed.
QStringList TextParts(const QString& text)
{
    // With CR LF the split is at the line feed and trimming removes the carriage return left on
    // each part. An empty text still gives one empty part.
    const QChar separator = text.contains('\n') ? QChar('\n') : QChar('\r');
    QStringList parts = text.split(separator);
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

} // namespace

TLogPanel::TLogPanel(std::function<QString(int, int)> text, QWidget* parent)
    : QWidget(parent), Text(std::move(text))
{
    setObjectName(QStringLiteral("LogTabControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LogView = new QTreeWidget(this);
    LogView->setObjectName(QStringLiteral("LogListView"));
    LogView->setColumnCount(3);
    // The member is called, not the parameter, which has already been moved from; it must be able
    // to deliver texts during construction.
    LogView->setHeaderLabels({Text(lsMainForm, 12132), Text(lsMainForm, 12133), Text(lsMainForm, 12134)});
    LogView->setRootIsDecorated(false);
    LogView->setUniformRowHeights(true);
    LogView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LogView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogView->header()->setSectionsClickable(false);
    LogView->header()->setStretchLastSection(true);
    LogView->setColumnWidth(0, 37);
    LogView->setColumnWidth(1, 117);
    KeepColumnMinimumWidths(LogView->header(), {15, 50, 150});
    // Key presses arrive at the tree, while a context menu event may arrive at the tree or its
    // viewport, so both are watched.
    LogView->installEventFilter(this);
    LogView->viewport()->installEventFilter(this);
    layout->addWidget(LogView);
    // The actions are added to the tree itself because the ActionsContextMenu policy builds the
    // menu from the widget's own action list.
    const auto addAction = [this](const char* name, int textId, auto handler) {
        auto* action = new QAction(Text(lsMainForm, textId), LogView);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        LogView->addAction(action);
        return action;
    };
    CopyAction = addAction("CopyLogMenuItem", 12140, [this] { CopySelection(); });
    SelectAllAction = addAction("SelectAllLogMenuItem", 12141, [this] { LogView->selectAll(); });
    SaveSelectedAction =
        addAction("SaveSelectedToFileLogMenuItem", 12142, [this] { SaveLogToFile(SelectedText()); });
    SaveFullAction = addAction("SaveToFileLogMenuItem", 12143, [this] { SaveLogToFile(FullLogText()); });
    LogView->setContextMenuPolicy(Qt::ActionsContextMenu);
    TabBar = new QTabBar(this);
    TabBar->setObjectName(QStringLiteral("LogTabBar"));
    TabBar->setShape(QTabBar::RoundedSouth);
    TabBar->setExpanding(false);
    TabBar->addTab(Text(lsMainForm, 12130));
    layout->addWidget(TabBar);
    // Connected only after the first tab exists, since adding a tab to an empty bar changes the
    // current index and would already call ShowLog.
    connect(TabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!Switching && index >= 0)
            ShowLog(ShownDownloadID, index);
    });
}

TLogPanel::~TLogPanel()
{
    // The callback set by ShowLog captures this panel, so it must be removed before the panel is
    // gone. List is used here and must still be valid or null.
    ReleaseLog(ShownDownloadID);
}

TLogList* TLogPanel::ShownLog() const
{
    TDownloadFileData* record = List && ShownDownloadID > 0 ? List->FindByID(ShownDownloadID) : nullptr;
    return record ? record->Log.get() : nullptr;
}

// The log that is no longer shown stops reporting its lines.
void TLogPanel::ReleaseLog(int id)
{
    TDownloadFileData* record = List && id > 0 ? List->FindByID(id) : nullptr;
    TLogList* log = record ? record->Log.Existing() : nullptr;
    if (!log)
        return;
    log->Filter = -1;
    // A record with a callback of its own keeps it, as ShowLog did not replace it either.
    if (!record->OwnLogCallback)
        log->OnAdd = {};
}

void TLogPanel::UpdateLogTabs(int workers)
{
    Switching = true;
    // One tab always stays besides those of the workers, so 0 workers leave a single tab.
    while (TabBar->count() > workers + 1)
        TabBar->removeTab(TabBar->count() - 1);
    // The count is read before the tab is added, so the first worker's tab gets the number 1.
    while (TabBar->count() < workers + 1)
        TabBar->addTab(FormatMessageText(Text(lsMainForm, 12131), QString::number(TabBar->count())));
    Switching = false;
}

void TLogPanel::ShowLog(int id, int tab)
{
    const bool sameLog = id == ShownDownloadID;
    // Must run before ShownDownloadID is overwritten, or the old log would keep calling AddLine.
    if (!sameLog)
        ReleaseLog(ShownDownloadID);
    ShownDownloadID = id;
    TLogList* log = ShownLog();
    LogView->clear();
    OlderLinesPending = false;
    if (!log) {
        // Forgetting the ID makes later calls find no log until ShowLog is given a valid one.
        ShownDownloadID = 0;
        UpdateLogTabs(0);
        return;
    }
    UpdateLogTabs(log->WorkerCount());
    // A negative tab keeps the current one when the same log is shown again and picks the first
    // for another log.
    int index = tab >= 0 ? tab : (sameLog ? TabBar->currentIndex() : 0);
    // The wanted tab may no longer exist: index 5 with three tabs becomes 2.
    index = qBound(0, index, TabBar->count() - 1);
    Switching = true;
    TabBar->setCurrentIndex(index);
    Switching = false;
    Filter = log->WorkerAt(index);
    log->Filter = Filter;
    TDownloadFileData* record = List->FindByID(id);
    if (!record->OwnLogCallback)
        log->OnAdd = [this](const TLogList& from, const TLogItem& item) { AddLine(from, item); };

    int start = 0;
    if (log->Count() > InitialLines) {
        OlderLinesPending = true;
        start = log->Count() - InitialLines;
        // With a worker chosen, the last InitialLines entries may hold few of its lines. The scan
        // therefore goes back until InitialLines - 1 matching lines are found or the log begins,
        // and start ends on the oldest match. If nothing matches, start stays where it was.
        if (Filter > 0) {
            int seen = 0;
            for (int i = log->Count() - 1; i >= 0 && seen < InitialLines - 1; --i)
                if (Passes(log->Item(i))) {
                    start = i;
                    ++seen;
                }
        }
    }
    LogView->setUpdatesEnabled(false);
    for (int i = start; i < log->Count(); ++i)
        if (Passes(log->Item(i)))
            LogView->addTopLevelItems(RowsOf(log->Item(i)));
    LogView->setUpdatesEnabled(true);
    LogView->scrollToBottom();
    LogFileName = record->GetDisplayName();
    // Only the first dot is taken out: "a.b.zip" becomes "ab.zip" and then "ab.zip.log".
    if (const int dot = int(LogFileName.indexOf('.')); dot >= 0)
        LogFileName.remove(dot, 1);
    LogFileName += QStringLiteral(".log");
}

bool TLogPanel::Passes(const TLogItem& item) const
{
    return Filter <= 0 || item.Owner == quint32(Filter);
}

QList<QTreeWidgetItem*> TLogPanel::RowsOf(const TLogItem& item) const
{
    const QStringList parts = TextParts(item.Text);
    QList<QTreeWidgetItem*> rows;
    // Only the first row carries number and time. SelectedText recognises the further rows of an
    // entry by their empty number, so these must stay empty.
    rows << new QTreeWidgetItem({QString::number(item.Number),
                                 item.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), parts.value(0)});
    rows.first()->setIcon(0, KindIcons.value(int(item.Kind)));
    for (int i = 1; i < parts.size(); ++i)
        rows << new QTreeWidgetItem({QString(), QString(), parts[i]});
    return rows;
}

void TLogPanel::AddLine(const TLogList& log, const TLogItem& item)
{
    if (&log != ShownLog())
        return;
    LogView->addTopLevelItems(RowsOf(item));
    // While the tree has the focus the user may be reading or selecting, so the scroll position is
    // left alone.
    if (!LogView->hasFocus())
        LogView->scrollToBottom();
    // Every thousandth line rebuilds the view, so that it never grows far beyond what was shown.
    if (item.Number % 1000 == 999)
        ShowLog(ShownDownloadID, -1);
}

void TLogPanel::RefreshLogTabs()
{
    TLogList* log = ShownLog();
    if (!log)
        return;
    // Read before UpdateLogTabs, which may remove the current tab.
    const int remembered = TabBar->currentIndex();
    UpdateLogTabs(log->WorkerCount());
    const int position = log->WorkerPosition(-2);
    Switching = true;
    TabBar->setCurrentIndex(position);
    Switching = false;
    // The tab was changed with Switching set, so the rows are still those of the worker's tab;
    // falling back to the first tab needs an explicit refill.
    if (remembered > 0 && position == 0)
        ShowLog(ShownDownloadID, 0);
}

void TLogPanel::LoadOlderLogLines(int count)
{
    TLogList* log = ShownLog();
    if (!OlderLinesPending || !log || LogView->topLevelItemCount() == 0)
        return;
    // Older lines are fetched once per fill; only ShowLog sets the flag again.
    OlderLinesPending = false;
    const int oldest = LogView->topLevelItem(0)->text(0).toInt();
    // Line n is taken to stand at index n - 1 - DroppedCount, so the line before it is one lower.
    // With 301 as the oldest row and 50 dropped lines, before is 249. A negative result means that
    // the log holds nothing older.
    const int before = oldest - 2 - log->DroppedCount;
    if (before < 0)
        return;
    QList<QTreeWidgetItem*> rows;
    // Both ends are included: before 249 and count 100 visit the indices 149 to 249. The worker
    // filter can leave fewer rows than that.
    for (int i = std::max(0, before - count); i <= before && i < log->Count(); ++i)
        if (Passes(log->Item(i)))
            rows << RowsOf(log->Item(i));
    LogView->insertTopLevelItems(0, rows);
    if (QTreeWidgetItem* selected = LogView->currentItem(); selected && selected->isSelected())
        LogView->scrollToItem(selected);
    else
        LogView->scrollToBottom();
}

QStringList TLogPanel::SelectedText() const
{
    QStringList lines;
    int indent = 0;
    for (int i = 0; i < LogView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LogView->topLevelItem(i);
        // Done for unselected rows too, so that a continuation row selected without its first row
        // is still indented correctly. Number "12" and a time of 19 characters give 2 + 1 + 19 + 1
        // = 23 spaces.
        if (!row->text(0).isEmpty())
            indent = int(row->text(0).size() + 1 + row->text(1).size()) + 1;
        if (!row->isSelected())
            continue;
        if (row->text(0).isEmpty())
            lines << QString(indent, ' ') + row->text(2);
        else
            lines << row->text(0) + ' ' + row->text(1) + ' ' + row->text(2);
    }
    return lines;
}

void TLogPanel::CopySelection() const
{
    const QStringList lines = SelectedText();
    if (lines.isEmpty())
        return;
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QStringList TLogPanel::FullLogText() const
{
    const TLogList* log = ShownLog();
    return log ? LogText(*log) : QStringList();
}

QStringList TLogPanel::LogText(const TLogList& log)
{
    QStringList lines;
    for (int i = 0; i < log.Count(); ++i) {
        const TLogItem& item = log.Item(i);
        const QString head =
            QString::number(item.Number) + ' ' + item.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Trimming first keeps line breaks at the end from adding empty lines. Only CR LF
        // separates lines here, unlike in TextParts.
        const QStringList parts = item.Text.trimmed().split(QStringLiteral("\r\n"));
        lines << head + ' ' + parts.first();
        for (int p = 1; p < parts.size(); ++p)
            lines << QString(head.size() + 1, ' ') + parts[p].trimmed();
    }
    return lines;
}

void TLogPanel::SaveLogToFile(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    const QString name = QFileDialog::getSaveFileName(this, QString(), LogsFolder + LogFileName,
                                                      QStringLiteral("Plain log file (*.log);;All files (*)"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (name.isEmpty())
        return;
    QFile file(name);
    // Opened without text mode, so the CR LF pairs are written as they are and not changed again
    // on Windows.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void TLogPanel::UpdatePopupMenu()
{
    const bool selection = !LogView->selectedItems().isEmpty();
    CopyAction->setEnabled(selection);
    SaveSelectedAction->setEnabled(selection);
    SelectAllAction->setEnabled(LogView->topLevelItemCount() > 0);
    const TLogList* log = ShownLog();
    SaveFullAction->setEnabled(log && log->Count() > 0);
}

bool TLogPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The actions are updated before the tree handles the event; the event is then passed on, so
    // the menu still opens.
    if ((watched == LogView || watched == LogView->viewport()) && event->type() == QEvent::ContextMenu)
        UpdatePopupMenu();
    if (watched == LogView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Insert || key->key() == Qt::Key_C)) {
            CopySelection();
            // Consumed, because the tree's own copy handling would otherwise put just the current
            // cell on the clipboard.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLogPanel::SetGridLines(bool on)
{
    SetViewGridLines(LogView, on);
}
