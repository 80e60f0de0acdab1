#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/Language.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The small pieces every settings page is made of: controls named as the program knows them, their
// texts from the language file, and Boolean settings that one check box each edits.
namespace OptionsPageLayout {

QCheckBox* AddCheckBox(QBoxLayout* layout, const char* name);
QLabel* AddLabel(QBoxLayout* layout, const char* name);
QComboBox* AddComboBox(QBoxLayout* layout, const char* name);
// A group box with a vertical layout, added to `layout`.
QGroupBox* AddGroup(QBoxLayout* layout, const char* name, QBoxLayout** inner);

// The control of that name on a page, of that type; null when there is none.
template <class T> T* Find(QWidget* page, const char* name)
{
    return page->findChild<T*>(QString::fromLatin1(name));
}

// A control's text: section and id of the language file.
struct TControlText {
    const char* Control;
    int Id;
    int Section = 5;
};
// Sets the texts of the named controls of `page`; a group box's caption has a blank on either side.
void SetTexts(QWidget* page, std::initializer_list<TControlText> texts);
// Sets the caption of a group box (with a blank on either side), a button or a label.
void SetCaption(QWidget* control, const QString& caption);

// A check box and the Boolean setting it edits.
struct TBoolSetting {
    const char* Control;
    bool TProgrammOptions::*Setting;
};
void FillBools(QWidget* page, const TProgrammOptions& options, std::initializer_list<TBoolSetting> settings);
void StoreBools(QWidget* page, TProgrammOptions& options, std::initializer_list<TBoolSetting> settings);

// Any change of these check boxes makes Apply possible.
void BindApply(TOptionsForm& form, QWidget* page, std::initializer_list<const char*> checkBoxes);

} // namespace OptionsPageLayout

// A check box of a page that edits one on/off setting as it stands.
struct TBoundCheck {
    const char* Name;
    int TextId;
    bool TProgrammOptions::*Setting;
    int Section = lsOptionsForm;
};

// Makes a page's controls on its sheet and keeps the text each takes on a translation. Every control it
// makes enables Apply when the user changes it.
class TOptionsPageKit {
public:
    TOptionsPageKit(TOptionsForm& form, QWidget* sheet);

    QCheckBox* Check(const char* name, int textId, int section = lsOptionsForm);
    QLabel* Label(const char* name, int textId, int section = lsOptionsForm);
    // The caption takes one blank on each side.
    QGroupBox* Group(const char* name, int textId, int section = lsOptionsForm);
    QPushButton* Button(const char* name, int textId, int section = lsOptionsForm);
    // A drop-down list (no typing) of fixed items.
    QComboBox* List(const char* name, const QStringList& items = {});
    // An editable box with a history list.
    QComboBox* EditableBox(const char* name);

    // Check boxes made from a table, filled from and stored into their settings by FillChecks/StoreChecks.
    std::vector<QCheckBox*> Checks(const std::vector<TBoundCheck>& table);
    void FillChecks(const TProgrammOptions& options) const;
    void StoreChecks(TProgrammOptions& options) const;

    // Sets every text this kit knows in the current language; the page registers it with the form.
    void Translate() const;

    TOptionsForm& Form;
    QWidget* Sheet;

private:
    struct TText {
        QPointer<QWidget> Control;
        int Section;
        int Id;
    };
    void Remember(QWidget* control, int section, int id);
    std::vector<TText> Texts;
    std::vector<std::pair<QCheckBox*, bool TProgrammOptions::*>> Bound;
};

// Selects the item whose text is `value` in decimal; no selection when none is.
void SelectNumberItem(QComboBox* list, int value);
// A limit list read back: the selected number, `fallback` without a selection; a value above the last
// item (the bound) or below 1 becomes the bound, and the list selects it.
int BoundedNumberItem(QComboBox* list, int fallback);
// The selected item read as a number, `fallback` without a selection.
int NumberItem(const QComboBox* list, int fallback);
