// Every road to a download's properties window, and the Action menu's scheduler command, through the real
// main window with the real add-download windows, progress windows and settings window installed as the
// program block installs them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/download/AddDownloadWindows.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/DownloadWindowsHost.h"
#include "dialogs/download/FileInfoF.h"
#include "dialogs/download/MainFormProgressHost.h"
#include "dialogs/settings/OptionsF.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/plugins/KVInterface.h"

namespace {

class PropertiesRoadsTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        TServiceHost windows;
        windows.DownloadWindows = &DownloadWindows;
        DownloadWindows.ProgressHost = &ProgressHost;
        WindowScope = std::make_unique<TServiceScope>(windows);
        AddWindows = std::make_unique<TAddDownloadWindows>();
        Start();
        ProgressHost.Form = Form.get();
        Options().DefaultSaveFolder = Home.path() + "/files/";
        Options().IShowProgressWindowOnBegin = false;
    }
    void TearDown() override
    {
        AddWindows.reset();
        ProgressHost.Form = nullptr;
        Form.reset();
        WindowScope.reset();
        TMainFormHarness::TearDown();
    }
    // Selects the rows of the downloads and lets the commands see the selection.
    void Select(const QList<int>& ids)
    {
        Form->SelectDownloadIDs(ids);
        Form->MainActionList()->UpdateAll();
    }
    QAction* MenuCommand(const char* menu, const char* action)
    {
        QAction* command = Form->MainActionList()->Action(action);
        EXPECT_TRUE(command && Form->MainActionList()->Menu(menu)->actions().contains(command)) << action;
        return command;
    }
    // The properties window that shows now, null when none does.
    static TFileInfoForm* ShownProperties()
    {
        for (TFileInfoForm* form : TFileInfoForm::Existing())
            if (form->isVisible())
                return form;
        return nullptr;
    }
    static void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    TDownloadFileData* Find(int id) { return Form->DownloadList()->FindByID(id); }

    TDownloadWindowsHost DownloadWindows;
    TMainFormProgressHost ProgressHost;
    std::unique_ptr<TServiceScope> WindowScope;
    std::unique_ptr<TAddDownloadWindows> AddWindows;
};

// Download > Properties opens the window on the selected download without holding the main window; what
// the user changes there reaches the download.
TEST_F(PropertiesRoadsTest, DownloadMenuPropertiesEditsTheSelectedDownload)
{
    const int id = AddPaused("http://127.0.0.1:9/menu.zip")->ID;
    Select({id});
    QAction* properties = MenuCommand("DownloadMenuItem", "PropertiesAction");
    ASSERT_TRUE(properties->isEnabled());
    properties->trigger();
    TFileInfoForm* window = ShownProperties();
    ASSERT_NE(window, nullptr) << "the properties window opens";
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowTitle().endsWith(" - menu.zip")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->URLComboBox->currentText(), "http://127.0.0.1:9/menu.zip");
    window->CommentEdit->setPlainText("Edited in the properties window");
    window->grab().save(ScreenshotPath("FileInfoForm-properties"));
    Press(window->StartSpeedButton);
    ASSERT_NE(Find(id), nullptr);
    EXPECT_EQ(Find(id)->Comment, "Edited in the properties window");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PropertiesRoadsTest, AltReturnInTheListOpensTheProperties)
{
    const int id = AddPaused("http://127.0.0.1:9/keys.zip")->ID;
    Form->show();
    QApplication::setActiveWindow(Form.get());
    Select({id});
    QWidget* list = Form->findChild<QWidget*>("ListView");
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
    TFileInfoForm* window = ShownProperties();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->URLComboBox->currentText(), "http://127.0.0.1:9/keys.zip");
    window->reject();
}

// Several rows at once: the common properties, modal, and what is applied reaches every one of them.
TEST_F(PropertiesRoadsTest, PropertiesOfSeveralRowsEditThemAll)
{
    const int first = AddPaused("http://127.0.0.1:9/one.zip")->ID;
    const int second = AddPaused("http://127.0.0.1:9/two.zip")->ID;
    Select({first, second});
    bool groupShown = false;
    OnNextModal([&groupShown](QWidget* box) {
        auto* window = qobject_cast<TFileInfoForm*>(box);
        ASSERT_NE(window, nullptr);
        groupShown = !window->URLComboBox->isEnabled();
        window->CommentEdit->setPlainText("Both of them");
        window->grab().save(ScreenshotPath("FileInfoForm-group"));
        Press(window->StartSpeedButton);
    });
    MenuCommand("DownloadMenuItem", "PropertiesAction")->trigger();
    EXPECT_TRUE(groupShown);
    EXPECT_EQ(Find(first)->Comment, "Both of them");
    EXPECT_EQ(Find(second)->Comment, "Both of them");
}

// The progress window's Properties button; and a second progress window opens beside the one in front.
TEST_F(PropertiesRoadsTest, ProgressWindowPropertiesButtonOpensTheProperties)
{
    const int first = AddPaused("http://127.0.0.1:9/progress.zip")->ID;
    const int second = AddPaused("http://127.0.0.1:9/other.zip")->ID;
    Select({first});
    MenuCommand("DownloadMenuItem", "DownloadScreenAction")->trigger();
    auto* progress = Form->findChild<TDownloadProgressForm*>();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TDownloadProgressForm*>(widget); form && form->isVisible())
            progress = form;
    ASSERT_NE(progress, nullptr);
    const QPoint firstPlace = progress->frameGeometry().topLeft();

    Press(progress->PropertiesSpeedButton);
    TFileInfoForm* window = ShownProperties();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->URLComboBox->currentText(), "http://127.0.0.1:9/progress.zip");
    window->reject();

    Select({second});
    MenuCommand("DownloadMenuItem", "DownloadScreenAction")->trigger();
    TDownloadProgressForm* next = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TDownloadProgressForm*>(widget);
            form && form != progress && form->isVisible())
            next = form;
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->frameGeometry().topLeft(), firstPlace + QPoint(25, 25));
}

// A plug-in's "showdownloadproperties": modal, and Later in the properties window changes nothing.
TEST_F(PropertiesRoadsTest, PluginRequestShowsThePropertiesModally)
{
    const int id = AddPaused("http://127.0.0.1:9/plugin.zip")->ID;
    QString shownURL;
    OnNextModal([&shownURL](QWidget* box) {
        auto* window = qobject_cast<TFileInfoForm*>(box);
        ASSERT_NE(window, nullptr);
        shownURL = window->URLComboBox->currentText();
        window->CommentEdit->setPlainText("never applied");
        Press(window->LaterSpeedButton);
    });
    const QString answer =
        Form->PluginHostObject()->Request("showdownloadproperties", "<id>" + QString::number(id) + "</id>");
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(shownURL, "http://127.0.0.1:9/plugin.zip");
    EXPECT_TRUE(Find(id)->Comment.isEmpty());
}

// A second download of the same target: YES to the clash question opens its properties with a free name
// proposed, and Start gives the download that name.
TEST_F(PropertiesRoadsTest, TargetClashRenameGoesThroughThePropertiesWindow)
{
    Options().UseAutoRenameFile = false;
    // The first one has received part of its file.
    TDownloadFileData* first = AddPaused("http://127.0.0.1:9/a/same.zip");
    first->TargetPath = first->SaveDir + "same.zip";
    first->DownloadedSize = 1000;
    Form->DownloadList()->TargetChanged(*first);
    QString proposed;
    OnNextModal([&proposed](QWidget* question) {
        OnNextModal([&proposed](QWidget* box) {
            auto* window = qobject_cast<TFileInfoForm*>(box);
            ASSERT_NE(window, nullptr);
            proposed = window->NameEdit->text();
            Press(window->StartSpeedButton);
        });
        question->findChild<QPushButton*>("BitBtn1")->click(); // YES
    });
    TDownloadFileData* second = AddPaused("http://127.0.0.1:9/b/same.zip");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(proposed, "same[1].zip");
    EXPECT_EQ(second->SaveAs, "same[1].zip");
}

// Action > Scheduler opens the settings window on the scheduler page.
TEST_F(PropertiesRoadsTest, SchedulerCommandOpensTheSchedulerPage)
{
    Form->SetOptionsDialogRunner([this](QWidget* owner, TProgrammOptions& options, int page) {
        TMainFormOptionsHost host(*Form);
        TOptionsForm dialog(host, owner);
        return dialog.Execute(options, page);
    });
    int shownPage = -1;
    OnNextModal([&shownPage](QWidget* box) {
        auto* dialog = qobject_cast<TOptionsForm*>(box);
        ASSERT_NE(dialog, nullptr);
        shownPage = dialog->ActivePage();
        dialog->grab().save(ScreenshotPath("OptionsForm-scheduler"));
        dialog->findChild<QPushButton*>("CancelSpeedButton")->click();
    });
    Form->MainActionList()->UpdateAll();
    MenuCommand("ActionMenuItem", "ShedulerAction")->trigger();
    EXPECT_EQ(shownPage, 11);
}

} // namespace
