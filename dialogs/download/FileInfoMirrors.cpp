// The mirrors page of the add-download window: row 0 is the main URL (the URL box), rows 1.. the mirrors.
#include "dialogs/download/FileInfoF.h"

#include "core/Language.h"
#include "core/LinkDropTarget.h"
#include "core/MainWindowServices.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "dialogs/download/ThreadedPing.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/LinkParameters.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QRegularExpression>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Column positions in the mirrors tree. The proximity cell holds plain text written by PingResult,
// and sorting reads the number back out of that text, so both sides must agree on its form.
enum { ColumnN = 0, ColumnURL = 1, ColumnProximity = 2 };

// Splits at Windows, old Mac or Unix line ends and drops blank lines, so "a\r\n\r\n b " gives "a"
// and "b". An empty text gives an empty list.
QStringList Lines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression("\r\n|\r|\n")))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

// "12 ms" -> 12; -1 for anything else.
int Milliseconds(const QString& text)
{
    // The suffix is three characters long, the same count that chopped(3) removes below.
    if (!text.endsWith(" ms"))
        return -1;
    bool ok = false;
    const int value = text.chopped(3).toInt(&ok);
    // A text that ends in " ms" without a readable number before it yields 0, so CompareRows ranks
    // it among the measured rows.
    return ok ? value : 0;
}

// Negative puts a before b. Measured rows come before unmeasured ones, so "12 ms" beats "40 ms"
// (12 - 40 = -28) and both beat "Timeout" or an empty cell. The number column gives 0, which
// leaves the order as it is under the stable sort.
int CompareRows(QTreeWidgetItem* a, QTreeWidgetItem* b, int column)
{
    if (column == ColumnURL)
        return a->text(ColumnURL).compare(b->text(ColumnURL), Qt::CaseInsensitive);
    if (column != ColumnProximity)
        return 0;
    const int ma = Milliseconds(a->text(ColumnProximity));
    const int mb = Milliseconds(b->text(ColumnProximity));
    if (ma >= 0 && mb >= 0)
        return ma - mb;
    if (ma >= 0)
        return -1;
    return mb >= 0 ? 1 : 0;
}

} // namespace

// The list is either empty or has the main row plus at least one mirror: the first mirror brings
// row 0 along, filled from the URL box. The tree owns both items through their constructor. No
// duplicate check happens here; callers that need one make it first.
QTreeWidgetItem* TFileInfoForm::AddMirrorRow(const QString& url)
{
    if (MirrorsListView->topLevelItemCount() == 0) {
        auto* main = new QTreeWidgetItem(MirrorsListView);
        main->setText(ColumnURL, URLComboBox->currentText());
        QFont bold = main->font(ColumnURL);
        bold.setBold(true);
        main->setFont(ColumnURL, bold);
    }
    auto* row = new QTreeWidgetItem(MirrorsListView);
    row->setText(ColumnURL, url);
    RenumberMirrors();
    return row;
}

// Number and bold type belong to the position, not to the URL, so this must run after rows are
// added, removed or reordered. With M, A, B in the list, deleting A turns B's number from 2 into
// 1; deleting M makes A the bold, unnumbered main row.
void TFileInfoForm::RenumberMirrors()
{
    for (int i = 0; i < MirrorsListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = MirrorsListView->topLevelItem(i);
        row->setText(ColumnN, i == 0 ? QString() : QString::number(i));
        QFont font = row->font(ColumnURL);
        font.setBold(i == 0);
        row->setFont(ColumnURL, font);
        row->setTextAlignment(ColumnProximity, Qt::AlignRight | Qt::AlignVCenter);
    }
    UpdateMirrorActions();
}

// Replaces the whole list and, unlike AddMirrorURLs, keeps repeated lines.
void TFileInfoForm::SetMirrorRows(const QString& text)
{
    MirrorsListView->clear();
    for (const QString& line : Lines(text))
        AddMirrorRow(line);
    // Needed for an empty text: no AddMirrorRow call has refreshed the actions then.
    UpdateMirrorActions();
}

// Returns how many rows were new. The comparison is exact and covers row 0. Rows added earlier in
// the same call count too, so "a", "b", "a" on an empty list adds 2.
int TFileInfoForm::AddMirrorURLs(const QString& text)
{
    int added = 0;
    for (const QString& line : Lines(text)) {
        bool listed = false;
        for (int i = 0; i < MirrorsListView->topLevelItemCount() && !listed; ++i)
            listed = MirrorsListView->topLevelItem(i)->text(ColumnURL) == line;
        if (listed)
            continue;
        AddMirrorRow(line);
        ++added;
    }
    return added;
}

// Starts at row 1, so callers compare with the main URL themselves. skipRow leaves out the row
// being edited or exchanged; -1 leaves out none.
bool TFileInfoForm::MirrorListed(const QString& url, int skipRow) const
{
    for (int i = 1; i < MirrorsListView->topLevelItemCount(); ++i)
        if (i != skipRow && MirrorsListView->topLevelItem(i)->text(ColumnURL) == url)
            return true;
    return false;
}

// Row 0 and the URL box show the same address. True copies the row into the box, false the box
// into the row. Pick the side that has just changed as the source, or the change is overwritten.
void TFileInfoForm::SyncMainMirrorRow(bool toURLBox)
{
    QTreeWidgetItem* main = MirrorsListView->topLevelItem(0);
    if (!main || main->text(ColumnURL) == URLComboBox->currentText())
        return;
    if (toURLBox) {
        // The old value is restored rather than set to false, because a caller may be filling the
        // window itself. While Filling is on, the box's change signal does not reach URLChanged.
        const bool filling = Filling;
        Filling = true;
        URLComboBox->setEditText(main->text(ColumnURL));
        Filling = filling;
        // URLChanged was held back, so its bookkeeping of the last text and the title is done
        // here.
        LastURLText = URLComboBox->currentText();
        UpdateTitle();
    } else {
        main->setText(ColumnURL, URLComboBox->currentText());
    }
}

// Leaves out the main URL and gives the mirrors in list order, in a form SetMirrorRows can read
// back. Without mirrors the result is empty.
QString TFileInfoForm::MirrorText() const
{
    QStringList urls;
    for (int i = 1; i < MirrorsListView->topLevelItemCount(); ++i)
        urls.append(MirrorsListView->topLevelItem(i)->text(ColumnURL));
    return urls.join("\r\n").trimmed();
}

void TFileInfoForm::UpdateMirrorActions()
{
    const int count = MirrorsListView->topLevelItemCount();
    QTreeWidgetItem* current = MirrorsListView->currentItem();
    // A tree can keep a current item that is no longer selected; that counts as no row.
    const int row = current && current->isSelected() ? MirrorsListView->indexOfTopLevelItem(current) : -1;
    DeleteMirrorAction->setEnabled(row >= 0);
    EditMirrorAction->setEnabled(row >= 0);
    CopyMirrorAction->setEnabled(row >= 0);
    // Exchange and Up need a row above, so row 0 is excluded. Down is open to row 0, which makes
    // the first mirror the main URL; with three rows it works for rows 0 and 1.
    ExchangeMirrorAction->setEnabled(row > 0 && !URLComboBox->currentText().isEmpty());
    UpMirrorAction->setEnabled(row > 0);
    DownMirrorAction->setEnabled(row >= 0 && row < count - 1);
    PingAction->setEnabled(count > 0);
    FindMirrorsAction->setEnabled(!GroupMode && !isModal() &&
                                  (Download || !URLComboBox->currentText().trimmed().isEmpty()));
}

// Returns the trimmed text; ok tells a cancelled box from an empty answer.
QString TFileInfoForm::AskForText(const QString& title, const QString& prompt, const QString& text, bool& ok)
{
    // The box opens over the window instead of hiding it: hiding a modal window would end its own loop.
    return QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok).trimmed();
}

// An invalid URL or one already listed (or the main URL) is refused with a message.
bool TFileInfoForm::CheckMirrorCandidate(const QString& url, int skipRow)
{
    if (!TURL(url).Valid) {
        Message(4, 14111, 4, 14110, mkWarning);
        return false;
    }
    // MirrorListed skips row 0, hence the separate comparison with the URL box.
    if (MirrorListed(url, skipRow) || url == URLComboBox->currentText()) {
        Message(8, 30346, 3, 13052, mkError);
        return false;
    }
    return true;
}

// The URL comes from a drop, through DroppedMirrorURL, or from an input box. Both ways end in the
// same check before a row is added.
void TFileInfoForm::AddMirrorExecute()
{
    QString candidate;
    if (!DroppedMirrorURL.isEmpty()) {
        candidate = DroppedMirrorURL;
        // Cleared at once, so that the next use of the menu asks for a URL instead of repeating
        // the drop.
        DroppedMirrorURL.clear();
        QString name = candidate, params;
        // The tests work on a copy, so candidate still holds the dropped link for the ordinary
        // path when one of them fails. The mirrors in the parameters are tried only if the
        // remaining name is the main URL.
        if (StripDownloadExtension(name, params) && !params.isEmpty() && name == URLComboBox->currentText() &&
            ::AddMirrorsFromParams(name, params))
            return;
    } else {
        const QString clip = QGuiApplication::clipboard()->text().trimmed();
        // The clipboard is proposed when it holds a valid URL other than the main one; otherwise
        // the box opens empty.
        const QString proposal = TURL(clip).Valid && clip != URLComboBox->currentText() ? clip : QString();
        bool ok = false;
        candidate = AskForText(InterfaceText(8, 30347), InterfaceText(8, 30348), proposal, ok);
        if (!ok)
            return;
    }
    if (!CheckMirrorCandidate(candidate, -1))
        return;
    QTreeWidgetItem* row = AddMirrorRow(candidate);
    MirrorsListView->setCurrentItem(row);
    MirrorsListView->scrollToItem(row);
}

void TFileInfoForm::EditMirrorExecute()
{
    QTreeWidgetItem* row = MirrorsListView->currentItem();
    if (!row)
        return;
    const int index = MirrorsListView->indexOfTopLevelItem(row);
    bool ok = false;
    const QString text =
        AskForText(InterfaceText(8, 30349), InterfaceText(8, 30348), row->text(ColumnURL), ok);
    // The input box ran its own event loop: the row may be gone.
    row = MirrorsListView->topLevelItem(index);
    if (!ok || text.isEmpty() || !row || text == row->text(ColumnURL))
        return;
    if (!TURL(text).Valid) {
        Message(4, 14111, 4, 14110, mkWarning);
        return;
    }
    // For row 0 the URL box holds the row's own address, so the comparison with it applies to
    // mirrors alone.
    if (MirrorListed(text, index) || (index > 0 && text == URLComboBox->currentText())) {
        Message(8, 30346, 3, 13052, mkError);
        return;
    }
    row->setText(ColumnURL, text);
    // Has an effect when row 0 was edited: the new address goes into the URL box.
    SyncMainMirrorRow(true);
}

void TFileInfoForm::DeleteMirrorExecute()
{
    QTreeWidgetItem* row = MirrorsListView->currentItem();
    if (!row)
        return;
    delete row;
    // A main row without mirrors is not kept; AddMirrorRow builds it again from the URL box when
    // needed.
    if (MirrorsListView->topLevelItemCount() == 1)
        MirrorsListView->clear();
    RenumberMirrors();
    // UpdateMirrorActions ignores a current row that is not selected, so the row that became
    // current is selected to keep the actions usable.
    if (QTreeWidgetItem* focused = MirrorsListView->currentItem())
        focused->setSelected(true);
    // If row 0 was deleted and mirrors remain, the former row 1 is now the main URL and goes into
    // the box.
    SyncMainMirrorRow(true);
}

void TFileInfoForm::ExchangeMirrorExecute()
{
    QTreeWidgetItem* row = MirrorsListView->currentItem();
    QTreeWidgetItem* main = MirrorsListView->topLevelItem(0);
    const int index = MirrorsListView->indexOfTopLevelItem(row);
    if (!row || !main || index <= 0 || URLComboBox->currentText().isEmpty())
        return;
    const QString oldMain = URLComboBox->currentText();
    // An invalid main URL is not moved into the mirrors; nothing is exchanged then.
    if (TURL(oldMain).Valid) {
        // Filling is not set, so this runs URLChanged, which also copies the new address into row
        // 0.
        URLComboBox->setEditText(row->text(ColumnURL));
        // If the old main URL is already another mirror, the chosen row is removed instead of
        // becoming a duplicate.
        if (MirrorListed(oldMain, index)) {
            delete row;
            RenumberMirrors();
        } else {
            row->setText(ColumnURL, oldMain);
            // A ping result belongs to its URL and moves with it: main M at 40 ms and mirror A at
            // 12 ms become main A at 12 ms and mirror M at 40 ms.
            const QString proximity = main->text(ColumnProximity);
            main->setText(ColumnProximity, row->text(ColumnProximity));
            row->setText(ColumnProximity, proximity);
        }
    }
    SyncMainMirrorRow(false);
}

// Swaps the texts of two neighbours rather than the items, so number and bold type stay with the
// position. Moving row 1 up therefore makes its URL the main one, which the last step writes into
// the URL box.
void TFileInfoForm::MoveMirror(int step)
{
    QTreeWidgetItem* row = MirrorsListView->currentItem();
    const int index = MirrorsListView->indexOfTopLevelItem(row);
    QTreeWidgetItem* other = MirrorsListView->topLevelItem(index + step);
    // Without a current row index is -1, and a step of 1 would reach row 0; the test of row stops
    // that.
    if (!row || !other)
        return;
    for (int column : {ColumnURL, ColumnProximity}) {
        const QString text = row->text(column);
        row->setText(column, other->text(column));
        other->setText(column, text);
    }
    // The selection follows the moved URL, so repeating the command carries it further.
    MirrorsListView->setCurrentItem(other);
    MirrorsListView->scrollToItem(other);
    SyncMainMirrorRow(true);
}

void TFileInfoForm::CopyMirrorExecute()
{
    if (QTreeWidgetItem* row = MirrorsListView->currentItem())
        CopyToClipboard(row->text(ColumnURL));
}

// An existing download is looked up by its ID, a new one by an address built from protocol, host
// and path of the URL box.
void TFileInfoForm::FindMirrorsExecute()
{
    if (GroupMode)
        return;
    if (TDownloadFileData* download = EditedDownload()) {
        Host->FindMirrorsOnPortal(download->ID);
        return;
    }
    const TURL url(URLComboBox->currentText());
    if (url.Valid)
        Host->ShowPortalFileInfo(url.Protocol + "://" + url.Host + url.Path);
}

// Empties the old results and starts a ping for each row with a valid URL; rows with an invalid
// one stay blank.
void TFileInfoForm::PingMirrors()
{
    for (int i = 0; i < MirrorsListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = MirrorsListView->topLevelItem(i);
        row->setText(ColumnProximity, QString());
        const TURL url(row->text(ColumnURL));
        if (url.Valid)
            StartThreadedPing(this, url.Host,
                              [this](const QString& host, const QString& error, int echoTime) {
                                  PingResult(host, error, echoTime);
                              });
    }
}

// Results are matched by host, not by row, so they still find their place after rows were moved or
// sorted, and mirrors on one host share a result. An echo time of 35 is shown as "35 ms", which
// Milliseconds turns back into 35; error texts sort below.
void TFileInfoForm::PingResult(const QString& host, const QString& errorText, int echoTime)
{
    const QString shown = errorText.contains("11010") ? QStringLiteral("Timeout")
                          : !errorText.isEmpty()      ? errorText
                                                      : QString::number(echoTime) + " ms";
    for (int i = 0; i < MirrorsListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = MirrorsListView->topLevelItem(i);
        const TURL url(row->text(ColumnURL));
        if (url.Valid && url.Host == host)
            row->setText(ColumnProximity, shown);
    }
}

// The main row is set aside before sorting and put back in front, so sorting does not change the
// main URL. takeTopLevelItem hands the items over to this method, and addTopLevelItems must give
// them back to the tree.
void TFileInfoForm::SortMirrors(int column)
{
    MirrorSortColumn = column;
    QList<QTreeWidgetItem*> rows;
    while (MirrorsListView->topLevelItemCount() > 0)
        rows.append(MirrorsListView->takeTopLevelItem(0));
    if (rows.isEmpty())
        return;
    // The main row compares equal to every row, so it keeps its place on top; the mirrors sort below it.
    QTreeWidgetItem* main = rows.takeFirst();
    // The sort is stable: rows that compare equal, such as several without a ping result, keep
    // their order.
    std::stable_sort(rows.begin(), rows.end(), [column](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CompareRows(a, b, column) < 0;
    });
    rows.prepend(main);
    MirrorsListView->addTopLevelItems(rows);
    RenumberMirrors();
    SyncMainMirrorRow(true);
}

// Passes the link on through DroppedMirrorURL, so a drop skips the input box but not the checks of
// AddMirrorExecute.
void TFileInfoForm::MirrorDropped(const TDragDropInfo& info)
{
    if (info.Kind != TDragDropInfo::Link || GroupMode)
        return;
    DroppedMirrorURL = info.URL;
    AddMirrorExecute();
}
