/*
 * Builds a settings sheet with two ignore lists, a check box for not sending links and a choice of
 * news period. The fixed list comes from the form's host and is read-only, the user's list lives
 * in a text file in the data folder, and the other settings sit in the form's options. Filling is
 * registered in two parts, lists and news, but a single store writes them all. The check box
 * handlers serve both clicks and filling, and a flag tells them apart so that only a click reaches
 * ApplyBtnStateChange.
 */
#include "dialogs/settings/PortalPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/ListFileText.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"

using namespace OptionsControls;

namespace {

const QString UserIgnoreFile = QStringLiteral("ignorekvtop.txt");
// The hours the news period items stand for, in item order.
constexpr int NewsHours[] = {1, 2, 3, 6, 12, 24, 48, 72};
// Counted from 0, item 4 is 12 hours. Filling and storing both fall back to it.
constexpr int DefaultNewsItem = 4;

QString UserIgnorePath()
{
    // The name is appended directly, so the folder has to end with a separator.
    return MainWindowServices()->DataFolder() + UserIgnoreFile;
}

QString Joined(const QStringList& lines)
{
    // Simplifying trims the ends and reduces each run of white space to one space, so empty lines
    // leave no trace: the lines a, an empty one and b give "a b".
    return lines.join(QLatin1Char(' ')).simplified();
}

class TPortalPage : public TOptionsPage {
public:
    TPortalPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        CreateControls(sheet);
        form.OnFill(TOptionsFill::FTPExplorerPortal, [this] { FillIgnoreLists(); });
        form.OnFill(TOptionsFill::News, [this] { FillNews(); });
        // This one callback also stores the news settings, although they are filled under a key of
        // their own.
        form.OnStore(TOptionsStore::FTPExplorerPortal, [this] { return Store(); });
        JoinLanguage();
    }

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    void FillIgnoreLists();
    void FillNews();
    TStoreResult Store() override;
    void DontSendCheckBoxClick(bool bySender);
    void UseLastNewsCheckBoxClick(bool bySender);

    QGroupBox* KVTopIgnoreListsGroupBox = nullptr;
    QLabel* IgnoreKVTopFixedLabel = nullptr;
    QPlainTextEdit* IgnoreListKVTopFixedMemo = nullptr;
    QLabel* IgnoreKVTopLabel = nullptr;
    QPlainTextEdit* IgnoreListKVTopMemo = nullptr;
    QCheckBox* DontSendCheckBox = nullptr;
    QLabel* PortalReportInfoLabel = nullptr; // what a report sends, so that turning it on is a choice
    QGroupBox* LastNewsGroupBox = nullptr;
    QCheckBox* UseLastNewsCheckBox = nullptr;
    QLabel* LastNewsPeriodLabel = nullptr;
    QComboBox* LastNewsPeriodComboBox = nullptr;
};

void TPortalPage::CreateControls(QWidget* sheet)
{
    KVTopIgnoreListsGroupBox = Named(new QGroupBox(sheet), "KVTopIgnoreListsGroupBox");
    IgnoreKVTopFixedLabel = Named(new QLabel(KVTopIgnoreListsGroupBox), "IgnoreKVTopFixedLabel");
    IgnoreListKVTopFixedMemo =
        Named(new QPlainTextEdit(KVTopIgnoreListsGroupBox), "IgnoreListKVTopFixedMemo");
    IgnoreListKVTopFixedMemo->setReadOnly(true);
    IgnoreKVTopLabel = Named(new QLabel(KVTopIgnoreListsGroupBox), "IgnoreKVTopLabel");
    IgnoreListKVTopMemo = Named(new QPlainTextEdit(KVTopIgnoreListsGroupBox), "IgnoreListKVTopMemo");
    auto* lists = new QVBoxLayout(KVTopIgnoreListsGroupBox);
    // The element type is spelled out because labels and memos are different classes, from which
    // no common type would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{IgnoreKVTopFixedLabel, IgnoreListKVTopFixedMemo,
                                                            IgnoreKVTopLabel, IgnoreListKVTopMemo})
        lists->addWidget(control);
    DontSendCheckBox = Named(new QCheckBox(sheet), "DontSendCheckBox");
    PortalReportInfoLabel = Named(new QLabel(sheet), "PortalReportInfoLabel");
    PortalReportInfoLabel->setWordWrap(true);

    LastNewsGroupBox = Named(new QGroupBox(sheet), "LastNewsGroupBox");
    UseLastNewsCheckBox = Named(new QCheckBox(LastNewsGroupBox), "UseLastNewsCheckBox");
    LastNewsPeriodLabel = Named(new QLabel(LastNewsGroupBox), "LastNewsPeriodLabel");
    LastNewsPeriodComboBox = Named(new QComboBox(LastNewsGroupBox), "LastNewsPeriodComboBox");
    auto* news = new QGridLayout(LastNewsGroupBox);
    news->addWidget(UseLastNewsCheckBox, 0, 0, 1, 2);
    news->addWidget(LastNewsPeriodLabel, 1, 0);
    news->addWidget(LastNewsPeriodComboBox, 1, 1);
    news->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(KVTopIgnoreListsGroupBox, 1);
    layout->addWidget(DontSendCheckBox);
    layout->addWidget(PortalReportInfoLabel);
    layout->addWidget(LastNewsGroupBox);

    // setChecked does not send clicked, so filling the page does not run these lambdas. The fill
    // methods call the handlers themselves, with false.
    connect(DontSendCheckBox, &QCheckBox::clicked, this, [this] { DontSendCheckBoxClick(true); });
    connect(UseLastNewsCheckBox, &QCheckBox::clicked, this, [this] { UseLastNewsCheckBoxClick(true); });
    // activated is sent when the user picks an item, not by setCurrentIndex, so filling and
    // translating the box do not count as edits.
    connect(LastNewsPeriodComboBox, &QComboBox::activated, &Form, &TOptionsForm::ApplyBtnStateChange);
    // Unlike the signals above, textChanged is also sent when code sets the text, so
    // FillIgnoreLists has to block it.
    connect(IgnoreListKVTopMemo, &QPlainTextEdit::textChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
}

void TPortalPage::ApplyLanguageTexts()
{
    KVTopIgnoreListsGroupBox->setTitle(' ' + InterfaceText(lsOptionsForm, 15501) + ' ');
    IgnoreKVTopFixedLabel->setText(InterfaceText(lsOptionsForm, 15502));
    IgnoreKVTopLabel->setText(InterfaceText(lsOptionsForm, 15503));
    IgnoreListKVTopMemo->setToolTip(InterfaceText(lsOptionsForm, 15504));
    DontSendCheckBox->setText(InterfaceText(lsOptionsForm, 15505));
    PortalReportInfoLabel->setText(InterfaceText(lsOptionsForm, 15506));
    UseLastNewsCheckBox->setText(InterfaceText(lsOptionsForm, 15530));
    LastNewsPeriodLabel->setText(InterfaceText(lsOptionsForm, 15531));
    // Clearing the box loses its choice, so the index is saved and put back. An empty box gives
    // -1, and restoring that undoes the selection of item 0 which adding to an empty box causes.
    const int item = LastNewsPeriodComboBox->currentIndex();
    LastNewsPeriodComboBox->clear();
    // The texts are numbered in the order of NewsHours: item 0 is 15532 and item 7, for 72 hours,
    // is 15539. A new entry in the table needs a text at the matching number.
    for (int i = 0; i < int(std::size(NewsHours)); ++i)
        LastNewsPeriodComboBox->addItem(InterfaceText(lsOptionsForm, 15532 + i));
    LastNewsPeriodComboBox->setCurrentIndex(item);
}

void TPortalPage::FillIgnoreLists()
{
    // Setting the text would otherwise be reported to the form as an edit.
    const QSignalBlocker block(IgnoreListKVTopMemo);
    IgnoreListKVTopFixedMemo->setPlainText(Joined(Form.MainHost().PortalFixedIgnoreList()));
    QStringList user;
    QFile file(UserIgnorePath());
    // If the file cannot be opened, for instance because none has been written yet, the user's
    // list is simply empty and no message appears.
    if (file.open(QIODevice::ReadOnly))
        user = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+")));
    IgnoreListKVTopMemo->setPlainText(Joined(user));
    DontSendCheckBox->setChecked(Form.Options->dontSendLinks);
    // setChecked has not run the click handler, so the lists are shown or hidden here to match the
    // box.
    DontSendCheckBoxClick(false);
}

void TPortalPage::FillNews()
{
    UseLastNewsCheckBox->setChecked(Form.Options->UseLastNews);
    UseLastNewsCheckBoxClick(false);
    // The search ends at the table's end when the stored hours are not in it. A period of 24 is
    // found at item 5; a period of 5 is not found and selects item 4, which is 12 hours.
    const int* hours = std::find(std::begin(NewsHours), std::end(NewsHours), Form.Options->LastNewsPeriod);
    LastNewsPeriodComboBox->setCurrentIndex(
        hours == std::end(NewsHours) ? DefaultNewsItem : int(hours - std::begin(NewsHours)));
}

TStoreResult TPortalPage::Store()
{
    TProgrammOptions& options = *Form.Options;
    options.dontSendLinks = DontSendCheckBox->isChecked();
    options.UseLastNews = UseLastNewsCheckBox->isChecked();
    const int item = LastNewsPeriodComboBox->currentIndex();
    // A box without a selection gives -1, which must not be used as an index into the table.
    options.LastNewsPeriod =
        NewsHours[item >= 0 && item < int(std::size(NewsHours)) ? item : DefaultNewsItem];
    // Any run of white space parts two entries, so they may be typed on one line or on many.
    // Blanks at the ends yield no entries, and an empty memo gives an empty file text.
    const QStringList entries = IgnoreListKVTopMemo->toPlainText().split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QByteArray text;
    for (const QString& entry : entries)
        text += entry.toUtf8() + "\r\n";
    // The options are already assigned at this point, so a failure here speaks only of the list
    // file.
    return WriteFileWhole(UserIgnorePath(), text) ? TStoreResult::Stored : TStoreResult::Failed;
}

void TPortalPage::DontSendCheckBoxClick(bool bySender)
{
    // The hidden memo keeps its text and Store still writes it, so the list is there again when
    // the box is cleared.
    KVTopIgnoreListsGroupBox->setEnabled(!DontSendCheckBox->isChecked());
    KVTopIgnoreListsGroupBox->setVisible(!DontSendCheckBox->isChecked());
    if (bySender)
        Form.ApplyBtnStateChange();
}

void TPortalPage::UseLastNewsCheckBoxClick(bool bySender)
{
    // The period only matters while the news are in use. Its choice is kept when disabled, and
    // Store saves it all the same.
    const bool usable = UseLastNewsCheckBox->isChecked();
    LastNewsPeriodLabel->setEnabled(usable);
    LastNewsPeriodComboBox->setEnabled(usable);
    PaintUsable(LastNewsPeriodComboBox, usable);
    if (bySender)
        Form.ApplyBtnStateChange();
}

} // namespace

void BuildPortalPage(TOptionsForm& form, QWidget* sheet)
{
    // The callbacks registered in the constructor tie the page to the form; no pointer is kept
    // here.
    new TPortalPage(form, sheet);
}
