/*
 * Runs a modal search dialog whose typed and repeated searches take one path. ShowSearch sets the
 * category, fills the history rows and blocks in exec. A click on a history label reaches
 * eventFilter, which copies that search into the two boxes and then acts as the search button
 * does. The button's handler reads the boxes, records the search, sends the portal pane to the
 * result address and closes the dialog. The history belongs to the portal and is held by
 * reference, so the portal must outlive this window.
 */
#include "dialogs/download/NewSearchF.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MainWindowServices.h"
#include "core/PortalSite.h"
#include "core/URL.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalSearchHistory.h"
#include "platform/Shell.h"

namespace {

constexpr int kMaxQueryLength = 150;
constexpr int kLabelMargin = 15;

// The categories by their index in the box: the portal's code and the name's text id.
const struct {
    const char* Code;
    int NameID;
} Categories[] = {{"all", 30510},   {"programs", 30511}, {"games", 30517},
                  {"music", 30513}, {"archives", 30512}, {"documents", 30515}};
// A row's index is also the category number kept in the history and passed to ShowSearch.
// Reordering the rows would give recorded searches another category; a new one belongs at the end.
constexpr int kCategoryCount = int(sizeof(Categories) / sizeof(Categories[0]));

QLabel* LinkLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // History labels show what the user typed, so a query such as "<b>" must appear as written and
    // not as formatting.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TNewSearchForm::TNewSearchForm(QWidget* owner, TMainFormPortal& portal, TMainActionList& actions)
    : QDialog(owner), Portal(portal), Actions(actions), History(portal.SearchHistory())
{
    setObjectName(QStringLiteral("NewSearchForm"));
    // The controls must exist before the texts are applied, because ApplyLanguageTexts writes
    // straight into them.
    BuildLayout();
    ApplyLanguageTexts();
    FollowLanguage(this, &TNewSearchForm::ApplyLanguageTexts);
}

QString TNewSearchForm::CategoryCode(int category)
{
    return category >= 0 && category < kCategoryCount ? QString::fromLatin1(Categories[category].Code)
                                                      : QString();
}

void TNewSearchForm::BuildLayout()
{
    PSSLabel = new QLabel(this);
    PSSLabel->setObjectName(QStringLiteral("PSSLabel"));
    SSComboBox = new QComboBox(this);
    SSComboBox->setObjectName(QStringLiteral("SSComboBox"));
    SSComboBox->setEditable(true);
    // Pressing Enter in an editable box would otherwise add the typed text to its drop-down list.
    SSComboBox->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the box is editable, so this has to follow setEditable.
    SSComboBox->lineEdit()->setMaxLength(kMaxQueryLength);
    SByLabel = new QLabel(this);
    SByLabel->setObjectName(QStringLiteral("SByLabel"));
    CategoryComboBox = new QComboBox(this);
    CategoryComboBox->setObjectName(QStringLiteral("CategoryComboBox"));
    SSSpeedButton =
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString(), this);
    SSSpeedButton->setObjectName(QStringLiteral("SSSpeedButton"));
    // As the default button it also answers Enter, so a typed query can be searched without the
    // mouse.
    SSSpeedButton->setDefault(true);
    QFont bold = SSSpeedButton->font();
    bold.setBold(true);
    SSSpeedButton->setFont(bold);
    KVTopImage = LinkLabel(this, QStringLiteral("KVTopImage"));
    // A QLabel has no clicked signal, so clicks on the link labels are caught in eventFilter.
    KVTopImage->installEventFilter(this);
    connect(SSSpeedButton, &QPushButton::clicked, this, &TNewSearchForm::SSSpeedButtonClick);

    auto* grid = new QGridLayout;
    grid->addWidget(PSSLabel, 0, 0);
    grid->addWidget(SByLabel, 0, 1);
    grid->addWidget(SSComboBox, 1, 0);
    grid->addWidget(CategoryComboBox, 1, 1);
    grid->addWidget(SSSpeedButton, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(BuildHistoryBox());
    layout->addWidget(KVTopImage, 0, Qt::AlignRight);
    resize(460, 380);
}

QGroupBox* TNewSearchForm::BuildHistoryBox()
{
    HistoryGroupBox = new QGroupBox(this);
    HistoryGroupBox->setObjectName(QStringLiteral("HistoryGroupBox"));
    auto* rows = new QGridLayout(HistoryGroupBox);
    for (int i = 0; i < HistoryLinks; ++i) {
        HistoryLabels[i] = LinkLabel(HistoryGroupBox, QStringLiteral("Label%1").arg(i + 1));
        HistoryLabels[i]->installEventFilter(this);
        DeleteButtons[i] = new QToolButton(HistoryGroupBox);
        DeleteButtons[i]->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        DeleteButtons[i]->setAutoRaise(true);
        DeleteButtons[i]->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        // The row number is captured by value, which ties each button to its row for good. The
        // search shown in that row changes with every FillHistory.
        connect(DeleteButtons[i], &QToolButton::clicked, this, [this, i] { DeleteButtonClick(i); });
        rows->addWidget(HistoryLabels[i], i, 0);
        rows->addWidget(DeleteButtons[i], i, 1);
    }
    rows->setColumnStretch(0, 1);
    return HistoryGroupBox;
}

QString TNewSearchForm::Text(int id) const
{
    return InterfaceText(lsOtherForms, id);
}

void TNewSearchForm::ApplyLanguageTexts()
{
    const QString host = PortalSite::Host();
    setWindowTitle(Text(30500) + " - " + host);
    SSSpeedButton->setText(Text(30522));
    SByLabel->setText(Text(30520));
    PSSLabel->setText(Text(30521));
    HistoryGroupBox->setTitle(" " + Text(30523) + " ");
    // The names are rebuilt in the order of Categories, because FillHistory looks them up by
    // category number. Refilling the box puts the choice back to the first category, while a typed
    // query stays.
    CategoryNames.clear();
    for (const auto& category : Categories)
        CategoryNames << Text(category.NameID);
    CategoryComboBox->clear();
    CategoryComboBox->addItems(CategoryNames);
    CategoryComboBox->setCurrentIndex(0);
    for (QToolButton* button : DeleteButtons)
        button->setToolTip(InterfaceText(lsGeneralMessages, 13085));
    KVTopImage->setText(host);
    KVTopImage->setToolTip(host);
}

void TNewSearchForm::ShowSearch(int category)
{
    // Asking for the category already chosen keeps the query, so reopening the window for it lets
    // the user go on with the last text.
    if (category != -1 && category != CategoryComboBox->currentIndex()) {
        SSComboBox->setEditText(QString());
        CategoryComboBox->setCurrentIndex(category);
    }
    // The history is shared and may have changed since the window was last open, so the rows are
    // filled anew each time.
    FillHistory();
    exec();
}

void TNewSearchForm::SSSpeedButtonClick()
{
    const QString query = SSComboBox->currentText().trimmed();
    // A query of nothing but spaces counts as empty after trimming. The warning leaves the window
    // open and the history unchanged.
    if (query.isEmpty()) {
        MainWindowServices()->ShowMessageDialog(
            {.Kind = mkWarning, .Title = Text(30530), .Text = Text(30531), .Seconds = 30});
        return;
    }
    // A box without a choice reports -1, which becomes 0, the category "all".
    const int category = qMax(0, CategoryComboBox->currentIndex());
    // The search is recorded before FillPortalSearchHistory is called below, so the portal's list
    // is filled with the new entry already in the history.
    History.Add(query, category);
    // The query is encoded so that a space or "&" in it stays part of the ss value. Category 2
    // gives "?category=games&ss=" followed by the encoded query.
    Portal.NavigatePortal(PortalSite::SearchAddress() + "?category=" + CategoryCode(category) +
                          "&ss=" + PercentEncode(query));
    Portal.FillPortalSearchHistory();
    accept();
}

// Each label names a search and its category; one too long for the room left of the delete buttons is
// cut and shows its whole text as a hint.
void TNewSearchForm::FillHistory()
{
    for (int i = 0; i < HistoryLinks; ++i) {
        QString text;
        if (i < History.Count()) {
            const int category = History.Category(i);
            text = History.Query(i);
            // A category number outside the table leaves the query without a bracketed name
            // instead of reading past the list.
            if (category >= 0 && category < CategoryNames.size())
                text += "  [" + CategoryNames[category] + "]";
        }
        QLabel* label = HistoryLabels[i];
        // Labels are reused for other searches, so the hint of an earlier, longer text has to go
        // first.
        label->setToolTip(QString());
        label->setVisible(!text.isEmpty());
        DeleteButtons[i]->setVisible(!text.isEmpty());
        // The box is laid out only once shown: the room follows from the window's own width.
        const int room = qMax(40, width() - DeleteButtons[i]->sizeHint().width() - kLabelMargin * 3);
        // In a window 460 wide with a button hint of 24, the room is 460 - 24 - 45 = 391. The
        // floor of 40 keeps the width usable in a very narrow window.
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
        label->setText(shown);
        if (shown != text)
            label->setToolTip(text);
    }
}

void TNewSearchForm::HistoryLabelClick(int index)
{
    if (index >= History.Count())
        return;
    // The search goes through the boxes because SSSpeedButtonClick reads its query and category
    // from there. Both must be set before it is called.
    SSComboBox->setEditText(History.Query(index));
    const int category = History.Category(index);
    CategoryComboBox->setCurrentIndex(category >= 0 && category < kCategoryCount ? category : 0);
    SSSpeedButtonClick();
}

void TNewSearchForm::DeleteButtonClick(int index)
{
    // A row's number is its index in the history, so the rows have to be refilled after a removal
    // to match again. The window stays open for further deletions.
    History.Remove(index);
    FillHistory();
}

bool TNewSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    // Release of any mouse button counts as a click. Returning true keeps the event from the
    // label, and everything not handled here goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == KVTopImage) {
            ShellOpenDocument(PortalSite::Root());
            return true;
        }
        for (int i = 0; i < HistoryLinks; ++i)
            if (watched == HistoryLabels[i]) {
                HistoryLabelClick(i);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void TNewSearchForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        Actions.Execute(QStringLiteral("ContentsAction"), TMainActionList::ByUser);
        return;
    }
    // QDialog needs the remaining keys: its handling makes Escape close the window and Enter press
    // the default button.
    QDialog::keyPressEvent(event);
}
