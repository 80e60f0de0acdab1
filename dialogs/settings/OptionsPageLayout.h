#pragma once

#include <QString>
#include <initializer_list>

#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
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
