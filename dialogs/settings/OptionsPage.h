#pragma once

#include <QObject>

#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPageLayout.h"

class QWidget;

// What every page of the settings dialog is made of: it lives as long as its sheet, makes its controls
// there (with the kit), and takes part in the dialog's passes. A page makes its controls in its
// constructor and then joins the dialog: from then on its texts follow the language, and its Fill and
// Store run in the steps it names.
class TOptionsPage : public QObject {
public:
    TOptionsPage(TOptionsForm& form, QWidget* sheet);

protected:
    // Fill and Store in these steps, and the texts (JoinLanguage).
    void Join(TOptionsFill fill, TOptionsStore store);
    // The texts are set at once and again on every change of language: the kit's, then the page's own.
    void JoinLanguage();

    // The settings into the controls; by default the kit's check boxes.
    virtual void Fill();
    // The controls into the settings; by default the kit's check boxes.
    virtual TStoreResult Store();
    // The texts the kit does not keep; none by default.
    virtual void ApplyLanguageTexts() {}

    TProgrammOptions& Options() const { return *Form.Options; }

    TOptionsForm& Form;
    QWidget* const Sheet;
    TOptionsPageKit Kit;
};

// The builder the table of pages names: the page lives as long as its sheet.
template <class TPage> void BuildOptionsPage(TOptionsForm& form, QWidget* sheet)
{
    new TPage(form, sheet);
}
