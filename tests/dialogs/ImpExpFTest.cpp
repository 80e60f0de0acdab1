// The import and export window on the real main window over a temporary data folder: the choices it
// offers, the mask it hands on, the files it writes and reads, and the end of the program after an import.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/settings/ImpExpF.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"

namespace {

void Screenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + name + ".png");
}

// The windows are modal, so starting an action blocks the test. Each test therefore queues its
// callbacks first, starts the action with Run, and checks the captured values after Run has
// returned.
class ImpExpFormTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        Start();
        // The dialog lives only for the length of this call, so the form reference given to a test
        // callback must not be kept after the window closes.
        Form->SetImpExpWindowRunner(
            [](QWidget* owner, ISettingsTransferHost& host, bool isExport, bool fromOptionsDialog) {
                TImpExpForm dialog(host, owner);
                return dialog.Execute(isExport, fromOptionsDialog);
            });
        QObject::connect(Form.get(), &TMainForm::ProgramExit, [this] { Ended = true; });
    }
    QString Data() const { return Form->Folders().Data; }
    QString Folder(const QString& name) const { return Home.path() + "/" + name + "/"; }
    // Waits (on the event loop) until the modal window in front has that name, then acts on it.
    static void OnModal(const QString& name, std::function<void(QWidget*)> act, int attempts = 1000)
    {
        // Looks every 5 ms, at most 1001 times, so it gives up quietly after about five seconds
        // and the test's later checks have to notice. Matching by name lets waits for several
        // windows be queued together, each firing when its own window is in front. The captures
        // are copies because the caller has long returned.
        QTimer::singleShot(5, [name, act, attempts] {
            QWidget* window = QApplication::activeModalWidget();
            if (window && window->isVisible() && window->objectName() == name)
                act(window);
            else if (attempts > 0)
                OnModal(name, act, attempts - 1);
        });
    }
    static void OnWindow(std::function<void(TImpExpForm&)> look)
    {
        OnModal("ImpExpForm", [look](QWidget* window) { look(*qobject_cast<TImpExpForm*>(window)); });
    }
    // The folder dialog an import opens first.
    static void ChooseFolder(const QString& folder)
    {
        OnModal("ChangeDirDialog", [folder](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->setDirectory(folder);
            // QFileDialog makes done protected, so the call goes through the public QDialog one;
            // being virtual, it still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
    }
    // Answers true when the window stayed open after it, and then closes it.
    bool PressOk(TImpExpForm& form)
    {
        // Queued before the click, because the message box blocks inside it. The box is described
        // before its button is pressed, while it is still there to be read.
        OnModal("MessageForm", [this](QWidget* box) {
            Told << Describe(box);
            VisibleButtons(box).first()->click();
        });
        form.OkSpeedButton->click();
        const bool open = form.isVisible();
        // A window left open would keep Run from returning, so it is cancelled once its state has
        // been noted.
        if (open)
            form.CancelSpeedButton->click();
        return open;
    }
    void Run(const QString& action)
    {
        EXPECT_TRUE(Form->MainActionList()->Execute(action, TMainActionList::ByUser));
    }

    QList<TSeenBox> Told;
    bool Ended = false; // the program was told to end
};

TEST_F(ImpExpFormTest, ExportOffersEverythingButTheListAndWritesTheChosenFiles)
{
    // These give the export something to copy. The category file is only made up when the program
    // has not written one already.
    TestEnv::WriteFile(Data() + "history.xml", "<DownloadHistoryList>\r\n</DownloadHistoryList>\r\n");
    TestEnv::WriteFile(Data() + "plsh.dat", "proxies");
    ASSERT_TRUE(Form->DownloadList()->Save(QString()));
    if (!QFile::exists(Data() + "nodelist.xml"))
        TestEnv::WriteFile(Data() + "nodelist.xml", "<nodes/>");
    // A marker that is looked for in the exported options.kvr, to show that the live settings were
    // written.
    Form->Registry()->WriteSetting("SomeValue", "kept");
    // The test creates neither folder level, so the export has to make the whole path.
    const QString target = Folder("backup/deep");
    QString title;
    OnWindow([&](TImpExpForm& form) {
        title = form.windowTitle();
        EXPECT_LT(form.ImpExpGroupBox->y(), form.ImpExpFolderGroupBox->y()); // the choice first
        EXPECT_TRUE(form.OptionsCheckBox->isChecked());
        EXPECT_TRUE(form.AllOptionsRadioButton->isChecked() && form.AllOptionsRadioButton->isEnabled());
        for (QCheckBox* box : {form.SiteManagerCheckBox, form.ProxyManagerCheckBox, form.CategoriesCheckBox,
                               form.HistoryCheckBox})
            EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_FALSE(form.DownloadsListCheckBox->isChecked());
        EXPECT_EQ(form.SaveToComboBox->currentText(), Data() + "KVBackUp/");
        // There is one digit per choice, and the 0 in sixth place is the unticked download list.
        EXPECT_EQ(form.SelectionMask(), "1111101");
        Screenshot(&form, "ImpExpFormExport");
        // This was the only box left off, so now everything is chosen and all five files are
        // expected below.
        form.DownloadsListCheckBox->click();
        form.SaveToComboBox->setEditText(target);
        EXPECT_FALSE(PressOk(form));
    });
    Run("ExportDataAction");

    EXPECT_EQ(title, Form->InterfaceText(8, 32201));
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0].Text, Form->InterfaceText(4, 14292).replace("%1", target))
        << Told[0].Text.toStdString();
    for (const char* file : {"options.kvr", "nodelist.xml", "history.xml", "default.xml", "plsh.dat"})
        EXPECT_TRUE(QFile::exists(target + file)) << file;
    EXPECT_TRUE(TestEnv::ReadFile(target + "options.kvr").contains("SomeValue"));
    // The folder used is proposed first next time.
    OnWindow([&](TImpExpForm& form) {
        // This is a new dialog object, so the folder must have been remembered outside the first
        // one.
        EXPECT_EQ(form.SaveToComboBox->currentText(), target);
        form.CancelSpeedButton->click();
    });
    Run("ExportDataAction");
}

TEST_F(ImpExpFormTest, ExportWithNothingChosenWarnsAndWritesNothing)
{
    const QString target = Folder("empty");
    bool stillOpen = false;
    OnWindow([&](TImpExpForm& form) {
        // Real clicks are used instead of setChecked, so that handlers of the clicked signal run
        // as they would for a user. Without the settings, the radio buttons that refine them are
        // disabled.
        for (QAbstractButton* box : form.findChildren<QCheckBox*>())
            if (box->isChecked())
                box->click();
        form.SaveToComboBox->setEditText(target);
        EXPECT_FALSE(form.AllOptionsRadioButton->isEnabled());
        stillOpen = PressOk(form);
    });
    Run("ExportDataAction");
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0].Text, Form->InterfaceText(4, 14290));
    EXPECT_TRUE(stillOpen);
    // The refusal has to come before the target folder is created.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(ImpExpFormTest, FromTheOptionsDialogOnlyTheSettingsArePreselected)
{
    QString mask;
    OnWindow([&](TImpExpForm& form) {
        mask = form.SelectionMask();
        form.CancelSpeedButton->click();
    });
    // The call returns once the callback has cancelled the window, and 2 is the result for that.
    EXPECT_EQ(Form->RunImpExpWindow(Form.get(), true, true), 2);
    EXPECT_EQ(mask, "1100000");
}

// What an import offers follows what the folder holds.
TEST_F(ImpExpFormTest, ImportOffersOnlyWhatTheFolderHolds)
{
    struct TCase {
        QStringList Files;
        QByteArray Settings; // contents of options.kvr when listed
        QString Mask;
        bool RadiosEnabled;
    };
    // The last digit follows plsh.dat and the fifth history.xml. An options.kvr with only
    // MaxNumberSections gives 1000000 and fixed radio buttons, while one with DefaultDownloadList
    // sets the second digit too and leaves the radio buttons enabled.
    const TCase cases[] = {
        {{"plsh.dat"}, {}, "0000001", false},
        {{"options.kvr"}, "REGEDIT4\r\n\"MaxNumberSections\"=\"4\"\r\n", "1000000", false},
        {{"options.kvr", "history.xml"}, "REGEDIT4\r\n\"DefaultDownloadList\"=\"x\"\r\n", "1100100", true},
        {{}, {}, "0000000", false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        // n is raised here, so the first case uses "import0" but has n equal to 1 in the checks
        // below, which is why the screenshot asks for 1.
        const QString folder = Folder("import" + QString::number(n++));
        QDir().mkpath(folder);
        // Only the contents of options.kvr matter to the mask; for the other files it is enough
        // that they exist.
        for (const QString& file : c.Files)
            TestEnv::WriteFile(folder + file, file == "options.kvr" ? c.Settings : QByteArray("x"));
        // If the window never appears, the mask stays empty and differs from every expected one,
        // so a missed callback fails the test.
        QString mask;
        bool radios = false, second = false, proxyOnly = false;
        ChooseFolder(folder);
        OnWindow([&](TImpExpForm& form) {
            mask = form.SelectionMask();
            radios = form.AllOptionsRadioButton->isEnabled();
            second = form.NotAllOptionsRadioButton->isChecked();
            proxyOnly = !form.HistoryCheckBox->isEnabled() && !form.CategoriesCheckBox->isEnabled();
            if (n == 1)
                Screenshot(&form, "ImpExpFormImport");
            form.CancelSpeedButton->click();
        });
        Run("ImportDataAction");
        EXPECT_EQ(mask, c.Mask) << n;
        EXPECT_EQ(radios, c.RadiosEnabled) << n;
        if (c.Mask == "1000000") {
            EXPECT_TRUE(second);
        }
        if (c.Mask == "0000001") {
            EXPECT_TRUE(proxyOnly);
        }
    }
    // Each import above was cancelled, and a cancelled import must leave the program running.
    EXPECT_FALSE(Ended);
}

TEST_F(ImpExpFormTest, ASuccessfulImportRestoresTheFilesAndEndsTheProgram)
{
    const QString folder = Folder("saved");
    QDir().mkpath(folder);
    // The text differs from anything the program would write itself, so finding it in the data
    // folder proves the copy.
    TestEnv::WriteFile(folder + "plsh.dat", "imported proxies");
    QString title;
    ChooseFolder(folder);
    OnWindow([&](TImpExpForm& form) {
        title = form.windowTitle();
        EXPECT_LT(form.ImpExpFolderGroupBox->y(), form.ImpExpGroupBox->y()); // the folder first
        EXPECT_FALSE(PressOk(form));
    });
    Run("ImportDataAction");
    EXPECT_EQ(title, Form->InterfaceText(8, 32200));
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0].Text, Form->InterfaceText(4, 14293));
    EXPECT_EQ(TestEnv::ReadFile(Data() + "plsh.dat"), "imported proxies");
    EXPECT_TRUE(Ended);
}

TEST_F(ImpExpFormTest, AFailedImportSaysSoAndKeepsTheWindowOpen)
{
    const QString folder = Folder("broken");
    QDir().mkpath(folder);
    // Lacks the REGEDIT4 heading used by the valid samples above, so the import of the settings
    // fails.
    TestEnv::WriteFile(folder + "options.kvr", "not a settings file");
    bool stillOpen = false;
    ChooseFolder(folder);
    OnWindow([&](TImpExpForm& form) { stillOpen = PressOk(form); });
    Run("ImportDataAction");
    ASSERT_EQ(Told.size(), 1);
    // Only the beginning is compared, which leaves room for details after the fixed text.
    EXPECT_TRUE(Told[0].Text.startsWith(Form->InterfaceText(4, 14291)));
    EXPECT_EQ(Told[0].Title, Form->InterfaceText(2, 12065));
    EXPECT_TRUE(stillOpen);
    // The end of the program belongs to a successful import; after a failure the user can still
    // choose another folder.
    EXPECT_FALSE(Ended);
}

} // namespace
