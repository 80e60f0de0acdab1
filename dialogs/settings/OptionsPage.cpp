/*
 * Ties a page's virtual Fill, Store and ApplyLanguageTexts to the dialog's passes: Join registers
 * lambdas that call them later, so the derived page's overrides run, and the kit's bound check
 * boxes are the default.
 */
#include "dialogs/settings/OptionsPage.h"

#include <QWidget>

TOptionsPage::TOptionsPage(TOptionsForm& form, QWidget* sheet)
    : QObject(sheet), Form(form), Sheet(sheet), Kit(form, sheet)
{
}

void TOptionsPage::Join(TOptionsFill fill, TOptionsStore store)
{
    Form.OnFill(fill, [this] { Fill(); });
    Form.OnStore(store, [this] { return Store(); });
    JoinLanguage();
}

void TOptionsPage::JoinLanguage()
{
    Form.OnLanguageTexts([this] {
        Kit.Translate();
        ApplyLanguageTexts();
    });
}

void TOptionsPage::Fill()
{
    Kit.FillChecks(Options());
}

TStoreResult TOptionsPage::Store()
{
    Kit.StoreChecks(Options());
    return TStoreResult::Stored;
}
