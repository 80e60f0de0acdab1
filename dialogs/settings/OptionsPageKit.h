#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/Language.h"
#include "dialogs/settings/OptionsF.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// A check box of a page that edits one on/off setting as it stands.
struct TBoundCheck {
    const char* Name;
    int TextId;
    bool TProgrammOptions::*Setting;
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
