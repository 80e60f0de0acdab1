/*
 * Turns an address template and a counter into a list of addresses and writes it to a link-list
 * file. Execute stores the output path, resets the template, the letters and the mode, and runs
 * the window modally. Batch reads the fields into a TBatchTemplate, and OkClicked passes that
 * through the size question, the generator and the file writer. The window closes with 1 only
 * after a successful write, so Execute must have set the path before OkClicked runs. The digit
 * radio button decides which of the two counter rows is enabled.
 */
#include "dialogs/download/AddGroupF.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MainWindowServices.h"
#include "core/URLsList.h"
#include "mainwindow/Named.h"

namespace {

constexpr int HistoryEntries = 20;
// Loading in Execute and saving in OkClicked share this name, so a template confirmed once is
// offered the next time.
const char* const HistoryName = "GroupURLComboBox";

// The range is set before the value because a new spin box stops at 99 and clamps to its range.
// The step field passes 1 as its minimum, so a step of 0 cannot be entered; the from and to fields
// start at 0.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum)
{
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(minimum, 100000000);
    spin->setValue(minimum);
    return spin;
}

// "A" to "Z", then "a" to "z".
QStringList Letters()
{
    // Two loops are needed because other characters lie between "Z" and "a" in the code table. The
    // result has 52 entries: indexes 0 to 25 are the capitals, 26 to 51 the small letters.
    QStringList letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        letters << QString(QChar(c));
    for (char16_t c = u'a'; c <= u'z'; ++c)
        letters << QString(QChar(c));
    return letters;
}

} // namespace

// The order matters: the texts are written into controls that CreateControls makes, and layout()
// is null until CreateControls has installed one.
TAddGroupForm::TAddGroupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AddGroupForm");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    CreateControls();
    ApplyLanguageTexts();
    FollowLanguage(this, &TAddGroupForm::ApplyLanguageTexts);
    // The window keeps the size its layout asks for, so it follows longer or shorter texts and
    // cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TAddGroupForm::CreateControls()
{
    URLLabel = Named(new QLabel(this), "URLLabel");
    URLImage = Named(new QLabel(this), "URLImage");
    URLImage->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    URLComboBox = Named(new QComboBox(this), "URLComboBox");
    URLComboBox->setEditable(true);
    URLComboBox->setMaxVisibleItems(15);
    // Pressing Enter in the edit field must not add the text to the list; the list holds just the
    // history loaded by Execute.
    URLComboBox->setInsertPolicy(QComboBox::NoInsert);
    URLComboBox->setMinimumWidth(420);
    InfoLabel = Named(new QLabel(this), "InfoLabel");
    InfoLabel->setWordWrap(true);
    // Plain text keeps characters such as "<" in the translated text from being read as markup.
    InfoLabel->setTextFormat(Qt::PlainText);

    DigitRadioButton = Named(new QRadioButton(this), "DigitRadioButton");
    AlfavRadioButton = Named(new QRadioButton(this), "AlfavRadioButton");
    FromLabel = Named(new QLabel(this), "FromLabel");
    ToLabel = Named(new QLabel(this), "ToLabel");
    StepLabel = Named(new QLabel(this), "StepLabel");
    FromSpinEdit = SpinEdit(this, "FromSpinEdit", 0);
    ToSpinEdit = SpinEdit(this, "ToSpinEdit", 0);
    StepSpinEdit = SpinEdit(this, "StepSpinEdit", 1);
    FromALabel = Named(new QLabel(this), "FromALabel");
    ToALabel = Named(new QLabel(this), "ToALabel");
    FromComboBox = Named(new QComboBox(this), "FromComboBox");
    ToComboBox = Named(new QComboBox(this), "ToComboBox");
    // One connection covers both modes: the radio buttons share a parent and exclude each other,
    // so choosing the letters also toggles the digit button.
    connect(DigitRadioButton, &QRadioButton::toggled, this, &TAddGroupForm::ApplyMode);

    OkButton = Named(new QPushButton(this), "OkButton");
    OkButton->setDefault(true);
    CancelButton = Named(new QPushButton(this), "CancelButton");
    connect(OkButton, &QPushButton::clicked, this, &TAddGroupForm::OkClicked);
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(URLImage);
    urlRow->addWidget(URLLabel);
    urlRow->addWidget(URLComboBox, 1);
    auto* counter = new QGridLayout;
    counter->addWidget(DigitRadioButton, 0, 0);
    counter->addWidget(FromLabel, 0, 1);
    counter->addWidget(FromSpinEdit, 0, 2);
    counter->addWidget(ToLabel, 0, 3);
    counter->addWidget(ToSpinEdit, 0, 4);
    counter->addWidget(StepLabel, 0, 5);
    counter->addWidget(StepSpinEdit, 0, 6);
    counter->addWidget(AlfavRadioButton, 1, 0);
    counter->addWidget(FromALabel, 1, 1);
    counter->addWidget(FromComboBox, 1, 2);
    counter->addWidget(ToALabel, 1, 3);
    counter->addWidget(ToComboBox, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addSpacing(10);
    buttons->addWidget(CancelButton);
    buttons->addSpacing(7);
    // Passing the dialog as parent installs this layout on it, and the nested rows then come under
    // its ownership.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(urlRow);
    layout->addWidget(InfoLabel);
    layout->addLayout(counter);
    layout->addLayout(buttons);
}

void TAddGroupForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, 31500));
    URLLabel->setText(InterfaceText(lsOtherForms, 30310));
    InfoLabel->setText(InterfaceText(lsOtherForms, 31510));
    FromLabel->setText(InterfaceText(lsOtherForms, 31511));
    FromALabel->setText(InterfaceText(lsOtherForms, 31511));
    ToLabel->setText(InterfaceText(lsOtherForms, 31512));
    ToALabel->setText(InterfaceText(lsOtherForms, 31512));
    StepLabel->setText(InterfaceText(lsOtherForms, 31513));
    DigitRadioButton->setText(InterfaceText(lsOtherForms, 31515));
    AlfavRadioButton->setText(InterfaceText(lsOtherForms, 31516));
    OkButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelButton->setText(InterfaceText(lsGeneralMessages, 13014));
}

// The from, to and step numbers are not reset here, so they keep their values when the same window
// is shown again.
int TAddGroupForm::Execute(const QString& path)
{
    Path = path;
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), HistoryName, history, false);
    URLComboBox->clear();
    URLComboBox->addItems(history);
    // Filling an empty combo box selects its first entry, which would show the latest template as
    // if it had been typed. Clearing the edit text makes the window start without one.
    URLComboBox->setEditText(QString());
    FromComboBox->clear();
    ToComboBox->clear();
    FromComboBox->addItems(Letters());
    ToComboBox->addItems(Letters());
    FromComboBox->setCurrentText("A");
    ToComboBox->setCurrentText("z");
    DigitRadioButton->setChecked(true);
    // Needed besides setChecked, which emits nothing when the digit button was already checked.
    ApplyMode();
    return exec();
}

void TAddGroupForm::ApplyMode()
{
    const bool digits = DigitRadioButton->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(FromLabel), static_cast<QWidget*>(ToLabel),
                       static_cast<QWidget*>(StepLabel), static_cast<QWidget*>(FromSpinEdit),
                       static_cast<QWidget*>(ToSpinEdit), static_cast<QWidget*>(StepSpinEdit)})
        w->setEnabled(digits);
    for (QWidget* w : {static_cast<QWidget*>(FromALabel), static_cast<QWidget*>(ToALabel),
                       static_cast<QWidget*>(FromComboBox), static_cast<QWidget*>(ToComboBox)})
        w->setEnabled(!digits);
}

// Both the number range and the letter range are filled in whatever the mode; the Letters flag
// tells which one counts.
TBatchTemplate TAddGroupForm::Batch() const
{
    TBatchTemplate batch;
    batch.Template = URLComboBox->currentText();
    batch.Letters = AlfavRadioButton->isChecked();
    batch.From = FromSpinEdit->value();
    batch.To = ToSpinEdit->value();
    batch.Step = qMax(1, StepSpinEdit->value());
    const QString from = FromComboBox->currentText();
    const QString to = ToComboBox->currentText();
    // The letter boxes are empty until Execute fills them. The fallback to "A" and "z" avoids
    // reading the first character of an empty string.
    batch.FromChar = from.isEmpty() ? QChar(u'A') : from[0];
    batch.ToChar = to.isEmpty() ? QChar(u'z') : to[0];
    return batch;
}

void TAddGroupForm::OkClicked()
{
    const TBatchTemplate batch = Batch();
    if (batch.Template.isEmpty())
        return;
    // The template is remembered before the size question and the write, so it stays in the
    // history even if the user declines or the write fails.
    AddRecentEntry(MainWindowServices()->TempFolder(), HistoryName, batch.Template, HistoryEntries);
    // The size is worked out before any address is built, so a declined series costs no memory.
    if (!AgreesToSize(BatchSize(batch)))
        return;
    TURLsList list;
    for (const QString& url : BatchURLs(batch))
        list.Links.push_back({url, QString()});
    // With no address produced or the file not written, the user is told and the window stays open
    // for a correction.
    if (list.Links.empty() || !WriteURLsList(Path, list)) {
        Tell(batch.Template);
        return;
    }
    done(1);
}

// A series of exactly 10000 passes without a question, 10001 asks. Any answer other than Yes
// counts as a refusal, and No is the default button.
bool TAddGroupForm::AgreesToSize(qint64 size)
{
    if (size <= LargeBatch)
        return true;
    const int answer = MainWindowServices()->ShowMessageDialog(
        {.Kind = mkQuestion,
         .Title = InterfaceText(lsGeneralMessages, 13054),
         .Text = InterfaceText(lsOtherForms, 31514).replace("%1", QString::number(size)),
         .Seconds = 30,
         .Buttons = "YES NO",
         .DefaultButton = "NO"});
    return answer == mrYes;
}

void TAddGroupForm::Tell(const QString& text)
{
    MainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                             .Title = InterfaceText(lsMainForm, 12065),
                                             .Text = InterfaceText(lsMainForm, 12066).replace("%1", text),
                                             .Seconds = 30});
}

// Escape ends with 2, the same code as the Cancel button, where QDialog's own handling would
// return 0. Return and Enter call OkClicked directly.
void TAddGroupForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OkClicked();
        return;
    case Qt::Key_Escape:
        done(2);
        return;
    case Qt::Key_F1:
        // Calling an empty std::function would throw, so F1 does nothing until a handler has been
        // assigned.
        if (ShowHelpContents)
            ShowHelpContents();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
