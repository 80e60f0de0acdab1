/*
 * Lays out two controls and leaves callbacks with the form that fill them, store them and set
 * their texts. There is no page object: the lambdas copy the widget pointers, which stay usable
 * after this function returns because the sheet owns the widgets. The form is held by reference.
 */
#include "dialogs/settings/FTPExplorerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"

using namespace OptionsControls;

namespace {

const char* const Retries[] = {"1",  "2",   "3",   "4",   "5",   "6",   "7",   "8",    "9",    "10",    "20",
                               "30", "50",  "70",  "100", "150", "200", "300", "500", "1000", "5000", "10000"};
constexpr int NoChoiceRetries = 5;

} // namespace

void BuildFTPExplorerPage(TOptionsForm& form, QWidget* sheet)
{
    auto* label = Named(new QLabel(sheet), "MaxNumberRestartAttemptFTPExpLabel");
    auto* retries = Named(new QComboBox(sheet), "MaxNumberRestartAttemptFTPExpComboBox");
    for (const char* retry : Retries)
        retries->addItem(QLatin1String(retry));
    auto* freeOnExit = Named(new QCheckBox(sheet), "UseFreeOnExitFTPExpCheckBox");
    auto* layout = new QGridLayout(sheet);
    layout->addWidget(label, 0, 0);
    layout->addWidget(retries, 0, 1);
    layout->addWidget(freeOnExit, 1, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);

    // activated and clicked come only from the user, so filling the page does not enable the Apply
    // button.
    QObject::connect(retries, &QComboBox::activated, &form, &TOptionsForm::ApplyBtnStateChange);
    QObject::connect(freeOnExit, &QCheckBox::clicked, &form, &TOptionsForm::ApplyBtnStateChange);
    form.OnFill(TOptionsFill::FTPExplorerPortal, [&form, retries, freeOnExit] {
        // A stored number missing from the list, such as 25, gives -1 and leaves the list without
        // a selection; storing in that state writes NoChoiceRetries, which is 5.
        retries->setCurrentIndex(retries->findText(QString::number(form.Options->MaxNumberRestartAttemptFTPExp)));
        freeOnExit->setChecked(form.Options->UseFreeOnExitFTPExp);
    });
    form.OnStore(TOptionsStore::FTPExplorerPortal, [&form, retries, freeOnExit] {
        form.Options->MaxNumberRestartAttemptFTPExp =
            retries->currentIndex() < 0 ? NoChoiceRetries : retries->currentText().toInt();
        form.Options->UseFreeOnExitFTPExp = freeOnExit->isChecked();
        return TStoreResult::Stored;
    });
    form.OnLanguageTexts([label, freeOnExit] {
        label->setText(InterfaceText(lsOptionsForm, 15491));
        freeOnExit->setText(InterfaceText(lsOptionsForm, 15492));
    });
}
