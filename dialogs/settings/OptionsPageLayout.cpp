/*
 * Makes named controls for settings pages, captions them, and copies Boolean settings to and from
 * check boxes. The OptionsPageLayout functions look controls up by object name on each call, while
 * TOptionsPageKit remembers what it made: Texts drives Translate, and Bound drives FillChecks and
 * StoreChecks. The number helpers at the end treat a drop-down list's item texts as decimal
 * values.
 */
#include "dialogs/settings/OptionsPageLayout.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/Language.h"
#include "core/ProgrammOptions.h"

namespace OptionsPageLayout {

namespace {

template <class T> T* Add(QBoxLayout* layout, const char* name)
{
    // Made without a parent; the widget that carries the layout becomes its parent through
    // addWidget.
    auto* control = new T;
    control->setObjectName(QString::fromLatin1(name));
    layout->addWidget(control);
    return control;
}

} // namespace

QCheckBox* AddCheckBox(QBoxLayout* layout, const char* name)
{
    return Add<QCheckBox>(layout, name);
}

QLabel* AddLabel(QBoxLayout* layout, const char* name)
{
    return Add<QLabel>(layout, name);
}

QComboBox* AddComboBox(QBoxLayout* layout, const char* name)
{
    return Add<QComboBox>(layout, name);
}

QGroupBox* AddGroup(QBoxLayout* layout, const char* name, QBoxLayout** inner)
{
    auto* group = Add<QGroupBox>(layout, name);
    *inner = new QVBoxLayout(group);
    return group;
}

void SetTexts(QWidget* page, std::initializer_list<TControlText> texts)
{
    for (const TControlText& entry : texts) {
        QWidget* control = page->findChild<QWidget*>(QString::fromLatin1(entry.Control));
        // A name that is not on the page gives null, which SetCaption passes over, since
        // qobject_cast of null is null.
        SetCaption(control, InterfaceText(entry.Section, entry.Id));
    }
}

void SetCaption(QWidget* control, const QString& caption)
{
    // Check boxes, radio buttons and push buttons all take the QAbstractButton branch; a control
    // of another type keeps its text.
    if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(' ' + caption + ' ');
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
}

void FillBools(QWidget* page, const TProgrammOptions& options, std::initializer_list<TBoolSetting> settings)
{
    // Every name must belong to a check box on the page, as the result of Find is used without a
    // null test.
    for (const TBoolSetting& entry : settings)
        Find<QCheckBox>(page, entry.Control)->setChecked(options.*entry.Setting);
}

void StoreBools(QWidget* page, TProgrammOptions& options, std::initializer_list<TBoolSetting> settings)
{
    for (const TBoolSetting& entry : settings)
        options.*entry.Setting = Find<QCheckBox>(page, entry.Control)->isChecked();
}

void BindApply(TOptionsForm& form, QWidget* page, std::initializer_list<const char*> checkBoxes)
{
    // toggled also fires when code changes the state, so FillBools reaches ApplyBtnStateChange for
    // each bound box it flips.
    for (const char* name : checkBoxes)
        QObject::connect(Find<QCheckBox>(page, name), &QCheckBox::toggled, &form,
                         &TOptionsForm::ApplyBtnStateChange);
}

} // namespace OptionsPageLayout

TOptionsPageKit::TOptionsPageKit(TOptionsForm& form, QWidget* sheet) : Form(form), Sheet(sheet) {}

void TOptionsPageKit::Remember(QWidget* control, int section, int id)
{
    Texts.push_back({control, section, id});
}

QCheckBox* TOptionsPageKit::Check(const char* name, int textId, int section)
{
    auto* box = new QCheckBox(Sheet);
    box->setObjectName(QString::fromLatin1(name));
    // clicked, unlike toggled, stays silent on setChecked, so FillChecks does not trigger it.
    QObject::connect(box, &QCheckBox::clicked, &Form, &TOptionsForm::ApplyBtnStateChange);
    Remember(box, section, textId);
    return box;
}

QLabel* TOptionsPageKit::Label(const char* name, int textId, int section)
{
    auto* label = new QLabel(Sheet);
    label->setObjectName(QString::fromLatin1(name));
    Remember(label, section, textId);
    return label;
}

QGroupBox* TOptionsPageKit::Group(const char* name, int textId, int section)
{
    auto* group = new QGroupBox(Sheet);
    group->setObjectName(QString::fromLatin1(name));
    Remember(group, section, textId);
    return group;
}

QPushButton* TOptionsPageKit::Button(const char* name, int textId, int section)
{
    auto* button = new QPushButton(Sheet);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog an auto-default button would answer Enter while focused. The click is left for
    // the page to connect.
    button->setAutoDefault(false);
    Remember(button, section, textId);
    return button;
}

QComboBox* TOptionsPageKit::List(const char* name, const QStringList& items)
{
    auto* list = new QComboBox(Sheet);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    // Long items (the sub-folder examples, the agents) must not widen the dialog.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(8);
    // activated reports only the user's choice; setCurrentIndex during a fill does not raise it.
    QObject::connect(list, &QComboBox::activated, &Form, &TOptionsForm::ApplyBtnStateChange);
    return list;
}

QComboBox* TOptionsPageKit::EditableBox(const char* name)
{
    QComboBox* box = List(name);
    box->setEditable(true);
    // Typed text stays in the edit line; Enter does not add it to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Covers typing, which activated misses; it also fires when code changes the text.
    QObject::connect(box, &QComboBox::editTextChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    return box;
}

std::vector<QCheckBox*> TOptionsPageKit::Checks(const std::vector<TBoundCheck>& table)
{
    std::vector<QCheckBox*> boxes;
    for (const TBoundCheck& row : table) {
        boxes.push_back(Check(row.Name, row.TextId, row.Section));
        // Bound holds plain pointers, so these boxes must outlive every later FillChecks and
        // StoreChecks; the returned vector keeps the table's order.
        Bound.emplace_back(boxes.back(), row.Setting);
    }
    return boxes;
}

void TOptionsPageKit::FillChecks(const TProgrammOptions& options) const
{
    for (const auto& [box, setting] : Bound)
        box->setChecked(options.*setting);
}

void TOptionsPageKit::StoreChecks(TProgrammOptions& options) const
{
    for (const auto& [box, setting] : Bound)
        options.*setting = box->isChecked();
}

void TOptionsPageKit::Translate() const
{
    for (const TText& text : Texts) {
        // The QPointer turns null once its control is deleted, so such an entry is skipped.
        if (!text.Control)
            continue;
        OptionsPageLayout::SetCaption(text.Control, InterfaceText(text.Section, text.Id));
    }
}

void SelectNumberItem(QComboBox* list, int value)
{
    // findText gives -1 for a missing number, and index -1 clears the selection.
    list->setCurrentIndex(list->findText(QString::number(value)));
}

int NumberItem(const QComboBox* list, int fallback)
{
    bool ok = false;
    // Without a selection, or with text that is no number, ok stays false and the fallback is
    // returned.
    const int value = list->currentIndex() >= 0 ? list->currentText().toInt(&ok) : 0;
    return ok ? value : fallback;
}

int BoundedNumberItem(QComboBox* list, int fallback)
{
    // The last item must be the largest. With items 5, 10, 20 and no selection, a fallback of 50
    // or 0 gives 20 and selects it, while a fallback of 10 is returned with the list still
    // unselected.
    const int bound = list->count() > 0 ? list->itemText(list->count() - 1).toInt() : fallback;
    int value = NumberItem(list, fallback);
    if (value > bound || value < 1) {
        value = bound;
        SelectNumberItem(list, value);
    }
    return value;
}
