// The general, interface and events pages of the settings dialog with the real main window as its host:
// each change is stored and acted on by the window.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include "dialogs/download/LinkListWindowsHost.h"
#include "dialogs/settings/OptionsF.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "platform/Autostart.h"

namespace {

// Drives the settings dialog over a running main window and checks both the stored settings and
// what the window does about them: the login entry, the drop basket and the refilled download
// list. Tests set a known starting state in Options() after StartWindow, then pass RunDialog a
// callback that works the controls from inside the modal loop. What the dialog caused is checked
// once RunDialog has returned, because OK is what stores the changes. A test that runs the dialog
// again builds on what the earlier run stored.
class TOptionsGeneralPageTest : public TMainFormHarness {
protected:
    void StartWindow()
    {
        Start();
        // Needs Form, so it comes after Start().
        Form->LinkLists()->Windows = &Windows;
    }
    // Runs the settings dialog on `page`; `act` gets the shown dialog and must close it.
    void RunDialog(int page, const std::function<void(TOptionsForm&)>& act)
    {
        // The host is declared before the dialog that refers to it, so it is destroyed after it.
        // Both are new in each run, so a second run shows stored values and not leftovers of the
        // first.
        TMainFormOptionsHost host(*Form);
        TOptionsForm dialog(host, Form.get());
        // Queued before Execute, which blocks until the dialog closes. The callback would
        // otherwise never run, and the references it captures stay valid for the same reason.
        OnNextModal([&](QWidget*) { act(dialog); });
        dialog.Execute(Options(), page);
    }
    // The name must match the control's object name, as callers use the result at once. The search
    // covers the whole form, so a box on a page not in front is found too.
    static QCheckBox* Box(TOptionsForm& form, const char* name)
    {
        QCheckBox* box = form.findChild<QCheckBox*>(name);
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    static void Ok(TOptionsForm& form) { form.OkSpeedButton->click(); }
    bool BasketShown() { return Form->LinkLists()->DropBasket().Shown(); }
    // Looks for the entry file itself, so the checks do not rest on the stored LaunchOnStartup
    // value.
    static bool AtLogin() { return QFile::exists(AutostartEntryPath("kelvane")); }

    TLinkListWindowsHost Windows;
};

TEST_F(TOptionsGeneralPageTest, StartAtLoginTheBasketAndTheTrayIconTakeEffectOnOk)
{
    StartWindow();
    // The question about the tray icon needs both of the next two settings on. The login option
    // starts off, so one click later switches it on.
    Options().LaunchOnStartup = false;
    Options().UseMinimizeToTrayOnClose = true;
    Options().ShowTrayIcon = true;
    ASSERT_FALSE(BasketShown());
    QList<TSeenBox> seen;
    RunDialog(0, [&](TOptionsForm& form) {
        EXPECT_FALSE(Box(form, "StartUpCheckBox")->isChecked());
        EXPECT_TRUE(Box(form, "ShowTrayIconAnimationCheckBox")->isEnabled());
        EXPECT_FALSE(Box(form, "ShowAVCCheckBox")->isChecked());
        EXPECT_TRUE(Box(form, "StartMinimizedToTrayCheckBox")->isHidden());

        // The close box only hides the window: taking the tray icon away is asked first, No keeps it.
        ClickCaptionOnNextModal("No", &seen);
        Box(form, "ShowTrayIconCheckBox")->click();
        EXPECT_TRUE(Box(form, "ShowTrayIconCheckBox")->isChecked());
        EXPECT_FALSE(form.ApplySpeedButton->isEnabled()) << "nothing changed";

        // With hiding on close switched off there is no reason left to ask. The next click
        // therefore goes through without a queued answer, and `seen` still holds one box at the
        // end.
        Box(form, "UseMinimizeToTrayOnCloseCheckBox")->click();
        Box(form, "ShowTrayIconCheckBox")->click();
        EXPECT_FALSE(Box(form, "ShowTrayIconCheckBox")->isChecked()) << "asked nothing";
        // The animation box depends on the tray icon box and is disabled along with it.
        EXPECT_FALSE(Box(form, "ShowTrayIconAnimationCheckBox")->isEnabled());
        Box(form, "StartUpCheckBox")->click();
        Box(form, "ShowAVCCheckBox")->click();
        EXPECT_TRUE(form.ApplySpeedButton->isEnabled());
        form.grab().save(ScreenshotPath("OptionsGeneralPage"));
        Ok(form);
    });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "Question");
    EXPECT_TRUE(seen[0].Text.contains("Closing the window hides it in the tray"))
        << seen[0].Text.toStdString();
    EXPECT_EQ(Stored("LaunchOnStartup"), "1");
    EXPECT_EQ(Stored("ShowTrayIcon"), "0");
    EXPECT_EQ(Stored("UseMinimizeToTrayOnClose"), "0");
    EXPECT_TRUE(AtLogin()) << "the session starts the program at login";
    EXPECT_TRUE(BasketShown()) << "the basket command ran";

    // Unchanged boxes act on nothing; cleared ones take the entry and the basket away.
    RunDialog(0, [&](TOptionsForm& form) {
        EXPECT_TRUE(Box(form, "ShowAVCCheckBox")->isChecked());
        Ok(form);
    });
    EXPECT_TRUE(AtLogin());
    EXPECT_TRUE(BasketShown());
    RunDialog(0, [&](TOptionsForm& form) {
        // Both boxes are ticked from the first run, so a click clears them.
        Box(form, "StartUpCheckBox")->click();
        Box(form, "ShowAVCCheckBox")->click();
        Ok(form);
    });
    EXPECT_EQ(Stored("LaunchOnStartup"), "0");
    EXPECT_FALSE(AtLogin());
    EXPECT_FALSE(BasketShown());
}

TEST_F(TOptionsGeneralPageTest, PortableModeNeverTouchesTheLoginEntry)
{
    StartWindow();
    Options().LaunchOnStartup = true;
    // The option and a real login entry are both in place, so the test can tell clearing the
    // option, which happens, from removing the entry, which must not.
    ASSERT_TRUE(SetAutostartEntry(true, "kelvane", "Kelvane", "/opt/kelvane", {}));
    // Set before the dialog is built and put back as soon as it has closed, so the portable state
    // covers the dialog run alone.
    PortableMode = true;
    RunDialog(0, [&](TOptionsForm& form) {
        EXPECT_FALSE(Box(form, "StartUpCheckBox")->isChecked());
        EXPECT_FALSE(Box(form, "StartUpCheckBox")->isEnabled());
        Ok(form);
    });
    PortableMode = false;
    EXPECT_FALSE(Options().LaunchOnStartup);
    EXPECT_TRUE(AtLogin()) << "the installed program's entry stays";
}

TEST_F(TOptionsGeneralPageTest, InterfaceAndEventsPagesStoreTheirValuesAndRefillTheListOnce)
{
    StartWindow();
    // The record stays paused, so nothing is fetched. Its size is set by hand and the list filled
    // again to show it.
    TDownloadFileData* record = AddPaused("http://127.0.0.1:1/big.bin");
    ASSERT_NE(record, nullptr);
    record->Size = 2500000;
    Form->FillDownloadListView();
    // Each value starts opposite to what the dialog run below leaves, so a change that is not
    // stored makes a check fail. The unread mark is the exception: it must be on for the read type
    // list to be enabled.
    Options().IUseByteSizes = false;
    Options().IUseUnreadReadMark = true;
    Options().IReadType = false;
    Options().IAskWhenDelete = true;
    Options().IAddItemToBegin = false;
    Options().BaloonTrayLastNews = true;
    // Collects the texts of all columns of the first row, so the check does not depend on where
    // the size column stands.
    const auto rowTexts = [this] {
        QStringList texts;
        TDownloadListModel* model = Form->ListViewModel();
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->data(model->index(0, column), Qt::DisplayRole).toString();
        return texts;
    };
    // The expected text comes from the list's own formatter. The check after it makes sure the row
    // does not show bytes already, or the later one would prove nothing.
    const QString bytes = DownloadListFormat::FormatSize(2500000, true);
    ASSERT_FALSE(rowTexts().contains(bytes));

    RunDialog(12, [&](TOptionsForm& form) {
        EXPECT_TRUE(Box(form, "IShowSplashCheckBox")->isChecked()) << "no stored value counts as shown";
        // This list belongs to the events page, yet it can be read while the interface page is in
        // front.
        EXPECT_TRUE(form.findChild<QComboBox*>("IReadTypeComboBox")->isEnabled());
        Box(form, "IShowSplashCheckBox")->click();
        Box(form, "IUseByteSizesCheckBox")->click();
        Box(form, "IAskWhenDeleteCheckBox")->click();
        form.grab().save(ScreenshotPath("OptionsInterfacePage"));
        // Changing the page keeps the clicks made so far: one OK stores the values of both pages.
        form.SelectPage(13);
        Box(form, "IAddItemToBeginCheckBox")->click();
        Box(form, "BaloonTrayLastNewsCheckBox")->click();
        auto* readType = form.findChild<QComboBox*>("IReadTypeComboBox");
        EXPECT_EQ(readType->count(), 2);
        // Index 1 stands for IReadType true; the option started as false.
        readType->setCurrentIndex(1);
        form.grab().save(ScreenshotPath("OptionsEventsPage"));
        Ok(form);
    });
    EXPECT_EQ(Stored("IShowSplash"), "0");
    EXPECT_EQ(Stored("IAskWhenDelete"), "0");
    EXPECT_EQ(Stored("IAddItemToBegin"), "1");
    EXPECT_EQ(Stored("BaloonTrayLastNews"), "0");
    EXPECT_TRUE(Options().IReadType) << "selecting a row now marks it read";
    EXPECT_TRUE(Options().IUseByteSizes);
    EXPECT_TRUE(rowTexts().contains(bytes)) << "the list was filled again with sizes in bytes";

    // The unread mark switches the read type off with it; its change refills the list too.
    RunDialog(13, [&](TOptionsForm& form) {
        EXPECT_FALSE(Box(form, "IShowSplashCheckBox")->isChecked());
        Box(form, "IUseUnreadReadMarkCheckBox")->click();
        EXPECT_FALSE(form.findChild<QComboBox*>("IReadTypeComboBox")->isEnabled());
        Ok(form);
    });
    EXPECT_FALSE(Options().IUseUnreadReadMark);
}

TEST_F(TOptionsGeneralPageTest, WithoutTheCompletionWindowTheBalloonIsSwitchedOnOnceOnly)
{
    StartWindow();
    Options().ShowDownloadCompleteDialog = true;
    Options().BaloonTrayDownloadComplete = false;
    // The marker must be absent at the start, as its presence means the balloon has been switched
    // on once already.
    Form->Registry()->DeleteSetting("AlreadyCheckedBTrayDComplete");
    RunDialog(12, [&](TOptionsForm& form) {
        Box(form, "ShowDownloadCompleteCheckBox")->click();
        Ok(form);
    });
    EXPECT_EQ(Stored("ShowDownloadCompleteDialog"), "0");
    EXPECT_EQ(Stored("BaloonTrayDownloadComplete"), "1") << "the events page's box was ticked for it";
    EXPECT_EQ(Stored("AlreadyCheckedBTrayDComplete"), "1");

    // Once done, the user's choice holds.
    RunDialog(13, [&](TOptionsForm& form) {
        ASSERT_TRUE(Box(form, "BaloonTrayDownloadCompleteCheckBox")->isChecked());
        Box(form, "BaloonTrayDownloadCompleteCheckBox")->click();
        Ok(form);
    });
    // The completion window is still off here, but the marker is stored as 1, so the balloon is
    // not switched on again.
    EXPECT_EQ(Stored("BaloonTrayDownloadComplete"), "0");
}

} // namespace
