// The first-run window that asks for the kind of connection, as the program shows it: its list and
// hidden language row, and the choice a user makes there stored in the settings.
#include "dialogs/settings/ConnectionTypeForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/SettingsTestSupport.h"
#include "mainwindow/ModalAnswers.h"

namespace {

// Puts the program's own chooser in place, so the settings open the real window. Program is
// declared before the scope that points at it.
class ConnectionTypeFormTest : public SettingsFixture {
protected:
    TConnectionTypeFormChooser Program;
    TServiceScope ProgramChooser{{.ConnectionTypeChooser = &Program}};
};

TEST_F(ConnectionTypeFormTest, WindowShowsThePromptAndHidesTheLanguage)
{
    TConnectionTypeForm form;
    // Two types give three list items, because the prompt takes item 0 and the types count from 1.
    std::vector<TConnectionType> types(2);
    types[0].Name = "A";
    types[1].Name = "B";
    form.SetConnectionTypes(types);
    form.show();
    EXPECT_EQ(form.TypeSpeedComboBox->count(), 3);
    EXPECT_EQ(form.TypeSpeedComboBox->currentText(), TConnectionTypeForm::PromptText());
    EXPECT_FALSE(form.LanguageLabel->isVisible());
    EXPECT_FALSE(form.LanguageComboBox->isEnabled());
    EXPECT_TRUE(form.OkSpeedButton->isDefault());
    form.OkSpeedButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedConnectionType(), 2) << "the prompt stands for the last of a short list";
}

TEST_F(ConnectionTypeFormTest, TheChoiceInTheWindowIsStored)
{
    struct TCase {
        int Pick; // list item; 0 the prompt; -1 closes the window
        int Stored;
        int Result;
    };
    // Leaving the prompt stores 4 here, while the two-type list above gave 2. A picked item is
    // stored under its own index, and closing the window returns 0 and keeps the old value.
    for (const TCase& c : QList<TCase>{{0, 4, 1}, {2, 2, 1}, {9, 9, 1}, {-1, 6, 0}}) {
        SCOPED_TRACE(c.Pick);
        TProgrammOptions options;
        // None of the picks stores 6, so finding it afterwards proves that nothing was written.
        options.ConnectionType = 6;
        bool shown = false;
        // Registered beforehand because ChooseConnectionType blocks in the modal window; the
        // answer is given from inside its event loop.
        OnNextModal([&](QWidget* window) {
            auto* form = qobject_cast<TConnectionTypeForm*>(window);
            if (!form)
                return;
            shown = true;
            if (c.Pick < 0) {
                form->reject();
                return;
            }
            form->TypeSpeedComboBox->setCurrentIndex(c.Pick);
            form->OkSpeedButton->click();
        });
        EXPECT_EQ(options.ChooseConnectionType(), c.Result);
        EXPECT_TRUE(shown);
        EXPECT_EQ(options.ConnectionType, c.Stored);
    }
}

} // namespace
