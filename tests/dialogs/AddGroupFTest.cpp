// The batch-URL window driven by its controls: what OK writes for the caught-links window, the history
// of templates, the question before a very long series and the message for a template without links.
#include "dialogs/download/AddGroupF.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/ExtFunc.h"
#include "core/FakeMainWindow.h"
#include "core/Language.h"
#include "core/URLsList.h"
#include "mainwindow/ModalAnswers.h"
#include "support/TestEnv.h"

namespace {

// Every test gets its own temporary home, which holds both the address file the window writes and
// the history of templates. Forms opened one after the other in a test therefore see what the
// earlier ones saved.
class AddGroupFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TestEnv::UseHome(Dir.path());
        Fake.Temp = Dir.path() + "/";
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
    }
    // The language belongs to the fixture, so the global pointer must not outlive it.
    void TearDown() override { SetLanguage(nullptr); }

    // Opens the window, lets `fill` set its controls and clicks OK; the modal result.
    int Run(TAddGroupForm& form, std::function<void(TAddGroupForm&)> fill)
    {
        // Execute blocks in its own event loop, so the work is queued beforehand and runs once
        // that loop has started.
        QTimer::singleShot(0, [&form, fill] {
            fill(form);
            form.OkButton->click();
            // If OK did not close the window, Cancel does. Otherwise Execute would never return
            // and the test would hang. A result of 2 thus means that OK was refused, and 1 that it
            // was accepted.
            if (form.isVisible())
                form.CancelButton->click();
        });
        return form.Execute(Path());
    }
    // Reads back the addresses from the file OK has written; the list is empty when the file
    // cannot be read.
    QStringList Written()
    {
        TURLsList list;
        QStringList hrefs;
        if (ReadURLsList(Path(), list))
            for (const TCaughtLink& link : list.Links)
                hrefs << link.Href;
        return hrefs;
    }
    QString Path() const { return Dir.path() + "/urls.xml"; }

    QTemporaryDir Dir;
    TFakeMainWindow Fake;
    TFakeMainWindowScope Scope{Fake};
    TLanguage Language;
};

} // namespace

TEST_F(AddGroupFTest, OkWritesTheSeriesAndKeepsTheTemplateFirstInTheHistory)
{
    TAddGroupForm form;
    EXPECT_EQ(Run(form,
                  [](TAddGroupForm& f) {
                      EXPECT_TRUE(f.DigitRadioButton->isChecked());
                      EXPECT_FALSE(f.FromComboBox->isEnabled());
                      // 26 capital and 26 small letters, with the capitals first, from A to z.
                      EXPECT_EQ(f.FromComboBox->count(), 52);
                      EXPECT_EQ(f.FromComboBox->currentText(), "A");
                      EXPECT_EQ(f.ToComboBox->currentText(), "z");
                      EXPECT_EQ(f.StepSpinEdit->minimum(), 1);
                      f.grab().save(ScreenshotPath("AddGroupForm"));
                      f.URLComboBox->setEditText("http://127.0.0.1:1/img$.gif");
                      // The series runs downwards because the start is above the end. The step
                      // itself stays positive: 10, 5 and 0 give three addresses.
                      f.FromSpinEdit->setValue(10);
                      f.ToSpinEdit->setValue(0);
                      f.StepSpinEdit->setValue(5);
                  }),
              1);
    EXPECT_EQ(Written(), (QStringList{"http://127.0.0.1:1/img10.gif", "http://127.0.0.1:1/img5.gif",
                                      "http://127.0.0.1:1/img0.gif"}));
    EXPECT_TRUE(Fake.Messages.isEmpty());

    // A second form is needed to show that the template was saved and is offered again, as the
    // first entry.
    TAddGroupForm letters;
    EXPECT_EQ(Run(letters,
                  [](TAddGroupForm& f) {
                      EXPECT_EQ(f.URLComboBox->itemText(0), "http://127.0.0.1:1/img$.gif");
                      f.AlfavRadioButton->setChecked(true);
                      EXPECT_FALSE(f.FromSpinEdit->isEnabled());
                      EXPECT_TRUE(f.ToComboBox->isEnabled());
                      f.URLComboBox->setEditText("http://127.0.0.1:1/x$$.htm");
                      // Z and a are neighbours in the list of letters, so this range has just two
                      // members. Two placeholders make the text two characters wide, which turns Z
                      // into "0Z".
                      f.FromComboBox->setCurrentText("Z");
                      f.ToComboBox->setCurrentText("a");
                  }),
              1);
    EXPECT_EQ(Written(), (QStringList{"http://127.0.0.1:1/x0Z.htm", "http://127.0.0.1:1/x0a.htm"}));
    QStringList history;
    LoadRecentEntries(Fake.Temp, "GroupURLComboBox", history, false);
    // The newest template stands first and the earlier one is kept behind it.
    EXPECT_EQ(history, (QStringList{"http://127.0.0.1:1/x$$.htm", "http://127.0.0.1:1/img$.gif"}));
}

TEST_F(AddGroupFTest, ATemplateWithoutValidAddressesIsToldAndTheWindowStaysOpen)
{
    TAddGroupForm form;
    EXPECT_EQ(Run(form, [](TAddGroupForm& f) { f.URLComboBox->setEditText("no address here"); }), 2);
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Title, Language.GetText(lsMainForm, 12065));
    // No file is left behind, so the caught-links window would find nothing to read.
    EXPECT_FALSE(QFile::exists(Path()));

    // An empty template does nothing at all.
    TAddGroupForm empty;
    EXPECT_EQ(Run(empty, [](TAddGroupForm&) {}), 2);
    // The one message is still that of the first form; the empty template added none.
    EXPECT_EQ(Fake.Messages.size(), 1);
}

TEST_F(AddGroupFTest, MoreThanTenThousandAddressesAreMadeOnlyAfterAYes)
{
    auto fill = [](TAddGroupForm& f) {
        f.URLComboBox->setEditText("http://127.0.0.1:1/f$$$$$.bin");
        // The start is left at 0 and both ends count, hence one address more than the end value.
        f.ToSpinEdit->setValue(10000); // 10 001 addresses
    };
    Fake.MessageAnswers = {mrNo};
    TAddGroupForm refused;
    EXPECT_EQ(Run(refused, fill), 2);
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Kind, mkQuestion);
    EXPECT_TRUE(Fake.Messages[0].Text.contains("10001"));
    // The default button is no, so a hasty Enter does not create the long series.
    EXPECT_EQ(Fake.Messages[0].DefaultButton, "NO");
    EXPECT_FALSE(QFile::exists(Path()));

    Fake.MessageAnswers = {mrYes};
    TAddGroupForm agreed;
    // The same input passes once the answer is yes, so the limit is a question and not a ban.
    EXPECT_EQ(Run(agreed, fill), 1);
    const QStringList written = Written();
    ASSERT_EQ(written.size(), 10001);
    // The largest number has five digits and fills all five places, so no zeros are put in front.
    EXPECT_EQ(written.last(), "http://127.0.0.1:1/f10000.bin");

    // Exactly ten thousand need no question.
    Fake.Messages.clear();
    TAddGroupForm quiet;
    EXPECT_EQ(Run(quiet,
                  [](TAddGroupForm& f) {
                      f.URLComboBox->setEditText("http://127.0.0.1:1/g$.bin");
                      // Starting at 1 makes the count exactly 10,000, the largest series that is
                      // made without asking.
                      f.FromSpinEdit->setValue(1);
                      f.ToSpinEdit->setValue(10000);
                  }),
              1);
    EXPECT_TRUE(Fake.Messages.isEmpty());
}
