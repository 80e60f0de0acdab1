/*
 * Checks the form that edits the file-type filter for one of several sources. Prepare takes the
 * source number and loads the matching mode and extension list from the options, the radio buttons
 * and the memo change only the form, and Accept writes both back. Cancel leaves the options as
 * they were.
 */
#include "dialogs/download/AllFilterF.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/ProgrammOptions.h"

namespace {

// Looks a control up by its object name and type, so the names used in the tests must match those
// the form gives its widgets.
template <typename W> W* Find(const QWidget& form, const char* name)
{
    W* widget = form.findChild<W*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace

TEST(AllFilterF, OkStoresTheUpperCasedOwnListAndTheChosenValuePerSource)
{
    // Pointers to members let each row name the option fields its source must write: sources 1, 3
    // and 4 share one list, while 5 and 6 have their own.
    struct Case {
        int Source;
        const char* Radio;
        int TProgrammOptions::*Value;
        QString TProgrammOptions::*List;
        int Expected;
    };
    const Case cases[] = {
        {4, "NotUseRadioButton", &TProgrammOptions::UseFilterMode, &TProgrammOptions::CDownloadExtensions, 0},
        {1, "UseFilterRadioButton", &TProgrammOptions::UseFilterModeImp,
         &TProgrammOptions::CDownloadExtensions, 2},
        {3, "UseFilterGeneralRadioButton", &TProgrammOptions::UseFilterModeFTP,
         &TProgrammOptions::CDownloadExtensions, 1},
        {5, "UseFilterRadioButton", &TProgrammOptions::UseFilterModeZIP,
         &TProgrammOptions::ZIPDownloadExtensions, 2},
        {6, "UseFilterRadioButton", &TProgrammOptions::UseFilterModeFTPExp,
         &TProgrammOptions::FTPExpDownloadExtensions, 2},
    };
    for (const Case& c : cases) {
        TProgrammOptions options;
        options.UseFilterMode = options.UseFilterModeImp = options.UseFilterModeFTP = 1;
        TAllFilterForm form(nullptr, options);
        form.Prepare(c.Source);
        Find<QRadioButton>(form, c.Radio)->click();
        // The memo can be edited only in mode 2, the source's own list. Setting its text from code
        // works even when it is disabled, so the list is stored in the other modes too.
        EXPECT_EQ(Find<QPlainTextEdit>(form, "ExtentionsMemo")->isEnabled(), c.Expected == 2) << c.Source;
        Find<QPlainTextEdit>(form, "ExtentionsMemo")->setPlainText("mp3 avi");
        form.Accept();
        EXPECT_EQ(options.*c.Value, c.Expected) << c.Source;
        EXPECT_EQ(options.*c.List, "MP3 AVI") << c.Source;
    }
}

TEST(AllFilterF, OpensOnTheStoredValueAndCancelChangesNothing)
{
    TProgrammOptions options;
    options.UseFilterModeGroup = 2;
    options.CDownloadExtensions = "ZIP";
    options.DefaultDownloadExtensions = "EXE ZIP";
    TAllFilterForm form(nullptr, options);
    form.Prepare(2);
    EXPECT_TRUE(Find<QRadioButton>(form, "UseFilterRadioButton")->isChecked());
    auto* memo = Find<QPlainTextEdit>(form, "ExtentionsMemo");
    EXPECT_EQ(memo->toPlainText(), "ZIP");
    Find<QToolButton>(form, "ResetToDefaultExtSpeedButton")->click();
    // The reset fills only the memo. The stored list is still "ZIP", as the check after Cancel
    // confirms.
    EXPECT_EQ(memo->toPlainText(), "EXE ZIP");
    Find<QPushButton>(form, "CancelSpeedButton")->click();
    EXPECT_EQ(form.result(), 2);
    EXPECT_EQ(options.CDownloadExtensions, "ZIP");
    EXPECT_EQ(options.UseFilterModeGroup, 2);
}
