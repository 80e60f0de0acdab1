/*
 * Lets the user pick a modifier set and a letter, and translates between the two combo boxes and
 * the stored text. The constructor calls ApplyLanguageTexts, which fills the modifier list, so
 * Execute can rely on its rows. Execute selects the rows for the given hot key, runs the window
 * and writes the new text back on confirmation. Rows of the modifier list match ModifierSets by
 * index, with one more for no hot key.
 */
#include "dialogs/settings/SetHotKeyF.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Language.h"
#include "dialogs/settings/OptionsControls.h"

using namespace OptionsControls;

namespace {

// The modifier sets in list order: their stored letters and captions. The last item is no hot key.
struct TModifierSet {
    const char* Letters;
    const char* Caption;
};
// Longer sets stand before their own prefixes because ModifierItem takes the first match: with
// "SC" ahead of "SCA", a stored "SCA 65" would be read as "SC".
constexpr TModifierSet ModifierSets[] = {
    {"SCA", "Shift+Ctrl+Alt"}, {"SC", "Shift+Ctrl"}, {"SA", "Shift+Alt"}, {"CA", "Ctrl+Alt"}, {"W", "Win"}};
constexpr int NoneItem = int(std::size(ModifierSets));

int ModifierItem(const QString& hotKey)
{
    for (int item = 0; item < NoneItem; ++item)
        if (hotKey.startsWith(QLatin1String(ModifierSets[item].Letters)))
            return item;
    return NoneItem;
}

} // namespace

TSetHotKeyForm::TSetHotKeyForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SetHotKeyForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    HKLabel = Named(new QLabel(this), "HKLabel");
    HKLabel->setAlignment(Qt::AlignCenter);
    ModComboBox = Named(new QComboBox(this), "ModComboBox");
    KeyCodeComboBox = Named(new QComboBox(this), "KeyCodeComboBox");
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    CancelSpeedButton->setAutoDefault(false);
    auto* keys = new QHBoxLayout;
    keys->addWidget(ModComboBox, 1);
    keys->addWidget(new QLabel(QStringLiteral("+"), this));
    keys->addWidget(KeyCodeComboBox);
    keys->addWidget(OkSpeedButton);
    keys->addWidget(CancelSpeedButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HKLabel);
    layout->addLayout(keys);
    // Execute takes 1 as confirmed; Cancel's 2 and the 0 from closing the window both count as
    // dismissed.
    connect(OkSpeedButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
    ApplyLanguageTexts();
    resize(337, 101);
}

void TSetHotKeyForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOptionsForm, 15600));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    // clear drops the selection, so the row is kept across the refill. On the constructor's call
    // it is -1, and nothing is selected until Execute.
    const int item = ModComboBox->currentIndex();
    ModComboBox->clear();
    for (const TModifierSet& set : ModifierSets)
        ModComboBox->addItem(QLatin1String(set.Caption));
    ModComboBox->addItem(InterfaceText(lsGeneralMessages, 13092));
    ModComboBox->setCurrentIndex(item);
}

bool TSetHotKeyForm::Execute(const QString& text, QString& hotKey)
{
    HKLabel->setText(text);
    ModComboBox->setCurrentIndex(ModifierItem(hotKey));
    KeyCodeComboBox->clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        KeyCodeComboBox->addItem(QString(QLatin1Char(letter)), int(letter));
    // For "SC 79" the blank is at 2, the code read is 79 and findData gives row 14, the letter O.
    // Without a blank, or with a code outside 65 to 90, no letter is selected.
    const qsizetype blank = hotKey.indexOf(QLatin1Char(' '));
    KeyCodeComboBox->setCurrentIndex(blank < 0 ? -1 : KeyCodeComboBox->findData(hotKey.mid(blank + 1).toInt()));
    if (exec() != 1)
        return false;
    const int item = ModComboBox->currentIndex();
    // Reached after confirmation, so a cancelled window leaves the caller's text as it was.
    hotKey.clear();
    // A modifier without a letter is no key combination: it is stored as no hot key.
    if (item >= 0 && item < NoneItem && KeyCodeComboBox->currentIndex() >= 0)
        hotKey = QLatin1String(ModifierSets[item].Letters) + QLatin1Char(' ') +
                 QString::number(KeyCodeComboBox->currentData().toInt());
    return true;
}
