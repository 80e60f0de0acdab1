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
        const QString text = InterfaceText(entry.Section, entry.Id);
        if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(' ' + text + ' ');
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
    }
}

void FillBools(QWidget* page, const TProgrammOptions& options, std::initializer_list<TBoolSetting> settings)
{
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
    for (const char* name : checkBoxes)
        QObject::connect(Find<QCheckBox>(page, name), &QCheckBox::toggled, &form,
                         &TOptionsForm::ApplyBtnStateChange);
}

} // namespace OptionsPageLayout
