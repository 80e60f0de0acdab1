// The antivirus page: a known scanner brings its parameters, checking without a usable scanner is refused
// while the rest is stored, and the scanner stored is started with the file as one argument of its own.
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "MainWindowPageFixture.h"
#include "core/ExtFunc.h"

namespace {

// Drives the antivirus page through the settings dialog, then lets the main window start the
// scanner that was stored. The callback given to Dialog->Run edits the controls while the dialog
// is shown, and storing follows once it returns. Results are then read from the registry through
// Stored(), from the live options, from Messages or from Launcher.Started. AnswerMessage arms a
// reply ahead of time, so it has to be called before the step that brings the message up.
const int AntivirusPage = 9;

class TOptionsAntivirusPageTest : public TMainWindowPageFixture {
protected:
    QComboBox* Program() const { return Dialog->List("AntivirusFileNameComboBox"); }
    QLineEdit* Parameters() const { return Dialog->Control<QLineEdit>("AntiVirusParametersEdit"); }
    // Puts a small script into the temporary home, so that the scanner's path names an existing
    // file. The write is checked with EXPECT because gtest's ASSERT macros need a function
    // returning void.
    QString Scanner()
    {
        const QString path = Home.path() + "/scan";
        EXPECT_TRUE(TestEnv::WriteFile(path, "#!/bin/sh\n"));
        return path;
    }
};

TEST_F(TOptionsAntivirusPageTest, AKnownScannerBringsItsParametersTheFirstMatchWinning)
{
    struct TCase {
        const char* Program;
        const char* Parameters;
    };
    // The first row is in capitals, so matching must ignore case. The last row matches no known
    // scanner and gets the bare placeholder.
    const TCase cases[] = {
        {"C:/Tools/DRWEB32W.EXE", "[FileName] /SHELL /NI /AR /UP /QU /SS-"},
        {"C:/NAV/N32SCAN.EXE", "[FileName] /s"}, // "scan.exe" is in the name too, further down the table
        {"/opt/av/avp.com", "scan [FileName]"},
        {"/usr/bin/clamscan", "--no-summary --infected [FileName]"},
        {"/usr/bin/clamdscan", "--fdpass --no-summary --infected [FileName]"},
        {"/opt/other/scanner", "[FileName]"},
    };
    Dialog->Run(
        AntivirusPage,
        [&] {
            Dialog->SetBox("AntiVirusCheckBox", true);
            for (const TCase& c : cases) {
                // Cleared before each name, so the text compared comes from the name just typed
                // and not from the case before.
                Parameters()->clear();
                TOptionsPageDriver::Type(Program()->lineEdit(), c.Program);
                EXPECT_EQ(Parameters()->text(), c.Parameters) << c.Program;
            }
            // Checking is ticked and the last name typed, /opt/other/scanner, is not a file this
            // test creates, so a reply is armed for the message that storing brings.
            AnswerMessage();
        },
        "OptionsAntivirusPage");
}

TEST_F(TOptionsAntivirusPageTest, CheckingWithoutAUsableScannerIsRefusedAndTheRestStored)
{
    Options().AntivirusFileName.clear();
    EXPECT_EQ(Dialog->Run(AntivirusPage,
                          [&] {
                              Dialog->SetBox("AntiVirusCheckBox", true);
                              Dialog->SetBox("AntivirusCheckWithFollowingExtensionCheckBox", true);
                              TOptionsPageDriver::Type(Dialog->Control<QLineEdit>("AntiVirusExtensionsEdit"),
                                                       "EXE MSI");
                              AnswerMessage();
                          }),
              0)
        << "the dialog stays open";
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text, Language()->GetText(lsUserMessages, 14073));
    // The refusal takes back the switch alone: the extensions typed in the same run are stored.
    EXPECT_EQ(Dialog->Stored("UseAntivirusCheckingWhenDownload"), "0");
    EXPECT_EQ(Dialog->Stored("AntiVirusForFollowingExtentions"), "EXE MSI");

    // The second round starts from a scanner that exists, so a refused replacement has an old
    // value to fall back on.
    const QString scanner = Scanner();
    Options().AntivirusFileName = scanner;
    Messages.clear();
    EXPECT_EQ(Dialog->Run(AntivirusPage,
                          [&] {
                              Dialog->SetBox("AntiVirusCheckBox", true);
                              TOptionsPageDriver::Type(Program()->lineEdit(), "/nowhere/scanner");
                              // Leaves the page before storing, so that finding it active
                              // afterwards proves the dialog went back to it.
                              Dialog->Form->SelectPage(0);
                              AnswerMessage();
                          }),
              0);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.contains("/nowhere/scanner")) << Messages[0].Text.toStdString();
    EXPECT_EQ(Dialog->Form->ActivePage(), AntivirusPage) << "the page with the refused value is shown";
    EXPECT_EQ(Options().AntivirusFileName, scanner) << "the old scanner is kept";
    // Unlike the first round, checking stays on, as the kept scanner can still be used.
    EXPECT_TRUE(Options().UseAntivirusCheckingWhenDownload);
}

TEST_F(TOptionsAntivirusPageTest, TheStoredScannerGetsTheFileAsOneArgument)
{
    const QString scanner = Scanner();
    Dialog->Run(AntivirusPage, [&] {
        Dialog->SetBox("AntiVirusCheckBox", true);
        TOptionsPageDriver::Type(Program()->lineEdit(), scanner);
        TOptionsPageDriver::Type(Parameters(), "--report \"[FileName]\" --quiet");
    });
    EXPECT_EQ(Dialog->Stored("AntivirusFileName"), scanner);
    QStringList recent;
    LoadRecentEntries(MainWindowServices()->TempFolder(), "AntivirusFileNameComboBox", recent, false);
    EXPECT_EQ(recent.value(0), scanner);

    QDir().mkpath(Home.path() + "/files");
    // The blank and the semicolon would split the name, or end a command, if the line went through
    // a shell or were cut after the placeholder is filled in.
    const QString file = Home.path() + "/files/a b; rm -rf x.exe";
    ASSERT_TRUE(TestEnv::WriteFile(file, "MZ"));
    Form->CheckFileWithAntivirus(file);
    ASSERT_FALSE(Launcher.Started.isEmpty());
    // The quotes around [FileName] are consumed in splitting, which leaves four entries: the
    // scanner, --report, the whole path and --quiet.
    EXPECT_EQ(Launcher.Started.last(), (QStringList{scanner, "--report", file, "--quiet"}));
}

} // namespace
