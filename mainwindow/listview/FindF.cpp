/*
 * Asks for a search text and the fields to search, and writes them into the caller's TFindStruct
 * only when the search is confirmed. Execute loads the texts, history and current options into the
 * widgets and then runs the window modally. Each change of text or check box decides anew whether
 * the find button is enabled, and both the button and Enter go through FindButtonClick. Cancel and
 * Escape end with 2 and leave the options as they were. The struct is held by reference and must
 * outlive the window.
 */
#include "mainwindow/listview/FindF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "engine/list/DownloadFileData.h"

namespace {

constexpr int HistoryCap = 20;
// Loading and adding use the same name, so both reach the same history.
const QString HistoryName = QStringLiteral("SearchStringComboBox");

QCheckBox* MakeCheckBox(const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TFindForm::TFindForm(TFindStruct& find, const QString& tempFolder, QWidget* parent)
    : QDialog(parent), Find(find), TempFolder(tempFolder)
{
    setObjectName(QStringLiteral("FindForm"));
    setModal(true);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("FindLabel"));
    SearchStringComboBox = new QComboBox(this);
    SearchStringComboBox->setObjectName(QStringLiteral("SearchStringComboBox"));
    SearchStringComboBox->setEditable(true);
    // Enter in an editable box would otherwise add the text to the drop-down list. Entries come
    // from the history, which FindButtonClick alone adds to.
    SearchStringComboBox->setInsertPolicy(QComboBox::NoInsert);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("FindInColumnsGroupBox"));
    FileNameCheckBox = MakeCheckBox("FileNameCheckBox", group);
    UrlCheckBox = MakeCheckBox("UrlCheckBox", group);
    DescriptionCheckBox = MakeCheckBox("DescriptionCheckBox", group);
    FolderCheckBox = MakeCheckBox("FolderCheckBox", group);
    auto* boxes = new QGridLayout(group);
    boxes->addWidget(FileNameCheckBox, 0, 0);
    boxes->addWidget(UrlCheckBox, 0, 1);
    boxes->addWidget(DescriptionCheckBox, 1, 0);
    boxes->addWidget(FolderCheckBox, 1, 1);
    FindButton = new QPushButton(this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FindButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(SearchStringComboBox);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(313, 150);

    connect(SearchStringComboBox, &QComboBox::editTextChanged, this, &TFindForm::SearchStringComboBoxChange);
    // toggled also fires when code changes a box, so the button follows while Execute fills in the
    // options.
    for (QCheckBox* box : {FileNameCheckBox, UrlCheckBox, DescriptionCheckBox, FolderCheckBox})
        connect(box, &QCheckBox::toggled, this, &TFindForm::SearchStringComboBoxChange);
    connect(FindButton, &QPushButton::clicked, this, &TFindForm::FindButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    // The filter lets the form see the focus enter and leave this button. The find button needs
    // none, being the bold one whenever Cancel lacks the focus.
    CancelButton->installEventFilter(this);
}

// Called at each Execute, not in the constructor, so the texts follow the current language and the
// place searched. The label and the group box are looked up by the object names set in the
// constructor; those names must stay the same in both places.
void TFindForm::ApplyTexts()
{
    setWindowTitle(FormatMessageText(InterfaceText(lsOtherForms, 31700), Where));
    findChild<QLabel*>(QStringLiteral("FindLabel"))->setText(InterfaceText(lsOtherForms, 31710));
    findChild<QGroupBox*>(QStringLiteral("FindInColumnsGroupBox"))
        ->setTitle(' ' + InterfaceText(lsOtherForms, 31711) + ' ');
    FindButton->setText(InterfaceText(lsGeneralMessages, 13082));
    CancelButton->setText(InterfaceText(lsGeneralMessages, 13014));
    FileNameCheckBox->setText(InterfaceText(lsMainForm, 12011));
    UrlCheckBox->setText(InterfaceText(lsMainForm, 12019));
    DescriptionCheckBox->setText(InterfaceText(lsMainForm, 12021));
    FolderCheckBox->setText(InterfaceText(lsMainForm, 12020));
}

int TFindForm::Execute(const QString& where)
{
    Where = where;
    ApplyTexts();
    QStringList entries;
    LoadRecentEntries(TempFolder, HistoryName, entries, false);
    SearchStringComboBox->clear();
    SearchStringComboBox->addItems(entries);
    // Must follow addItems: filling an empty combo box makes its first entry current and puts that
    // entry's text into the edit field.
    SearchStringComboBox->setEditText(Find.Text);
    FileNameCheckBox->setChecked(Find.UseFileNameForFind);
    UrlCheckBox->setChecked(Find.UseURLForFind);
    DescriptionCheckBox->setChecked(Find.UseDescriptionForFind);
    FolderCheckBox->setChecked(Find.UseFolderForFind);
    // Needed because the signals fire only on a change. With an empty text, no history and no
    // field chosen on the first opening, nothing changes and the button would stay enabled.
    SearchStringComboBoxChange();
    SetBoldButton(FindButton);
    SearchStringComboBox->setFocus();
    return exec();
}

// A search needs some text and at least one field. The text is not trimmed, so a single space is
// enough.
void TFindForm::SearchStringComboBoxChange()
{
    const bool anyField = FileNameCheckBox->isChecked() || UrlCheckBox->isChecked() ||
                          DescriptionCheckBox->isChecked() || FolderCheckBox->isChecked();
    FindButton->setEnabled(!SearchStringComboBox->currentText().isEmpty() && anyField);
}

void TFindForm::FindButtonClick()
{
    // Enter calls this directly from keyPressEvent, past the disabled button, so the state has to
    // be tested here.
    if (!FindButton->isEnabled())
        return;
    Find.Text = SearchStringComboBox->currentText();
    Find.UseFileNameForFind = FileNameCheckBox->isChecked();
    Find.UseURLForFind = UrlCheckBox->isChecked();
    Find.UseDescriptionForFind = DescriptionCheckBox->isChecked();
    Find.UseFolderForFind = FolderCheckBox->isChecked();
    AddRecentEntry(TempFolder, HistoryName, Find.Text, HistoryCap);
    done(1);
}

void TFindForm::keyPressEvent(QKeyEvent* event)
{
    // Handled here because QDialog's own Escape would end the window with result 0.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    if (event->key() == Qt::Key_F1) {
        if (ShowHelp)
            ShowHelp(QStringLiteral("::/index.htm"));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter follows the focus: it cancels only on the cancel button and searches from anywhere
        // else in the window.
        if (CancelButton->hasFocus())
            done(2);
        else
            FindButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The button that Enter presses is shown in bold.
bool TFindForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CancelButton && event->type() == QEvent::FocusIn)
        SetBoldButton(CancelButton);
    else if (watched == CancelButton && event->type() == QEvent::FocusOut)
        SetBoldButton(FindButton);
    // The event is only watched, so the button still receives its focus change.
    return QDialog::eventFilter(watched, event);
}

void TFindForm::SetBoldButton(QPushButton* bold)
{
    // Both fonts are set each time, so the button that was bold before loses it. A copy is changed
    // and set back because font() gives read access only.
    for (QPushButton* button : {FindButton, CancelButton}) {
        QFont font = button->font();
        font.setBold(button == bold);
        button->setFont(font);
    }
}
