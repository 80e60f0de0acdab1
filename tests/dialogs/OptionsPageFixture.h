#pragma once

// The settings dialog on a real settings object, language, proxy list and a recording main window, for
// the tests of its pages: each test sets a page's controls by object name, presses OK and checks the
// settings and their effect.

#include "core/FakeMainWindow.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/ModalAnswers.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// What the dialog asks of the main window, recorded.
class TRecordingHost : public IOptionsDialogHost {
public:
    explicit TRecordingHost(T3RKRegistry* store) : Store(store) {}
    T3RKRegistry* SettingsStore() override { return Store; }
    int LastOptionsPage() const override { return LastPage; }
    void SetLastOptionsPage(int page) override { LastPage = page; }
    void ShowHelpTopic(const QString& topic) override { Topics << topic; }
    void ShowMessage(int icon, const QString& title, const QString& text, QWidget*) override
    {
        Messages << QString("%1 %2: %3").arg(icon).arg(title, text);
    }
    IOptionsPlugins* Plugins() override { return PluginList; }
    T3RKRegistry* Store;
    IOptionsPlugins* PluginList = nullptr;
    int LastPage = 0;
    QStringList Topics;
    QStringList Messages;
};

class OptionsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        Root = Home.path() + "/";
        Texts.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Texts);
        Options = std::make_unique<TProgrammOptions>();
        Options->SetDefaults(false);
        SetProgrammOptions(Options.get());
        Fake.Data = Root;
        Fake.Program = Root;
        Fake.Temp = Root;
        Proxies = std::make_unique<TProxyList>(Root + "plsh.dat");
        Services =
            std::make_unique<TServiceScope>(TServiceHost{.MainWindow = &Fake, .Proxies = Proxies.get()});
        Host = std::make_unique<TRecordingHost>(Options->Registry.get());
    }
    void TearDown() override
    {
        SetDownloadFileList(nullptr);
        SetProgrammOptions(nullptr);
        Downloads.reset();
        Services.reset();
        SetLanguage(nullptr);
    }

    // Opens the dialog on `page`; `act` gets the shown dialog and must close it. Answers the result.
    int Run(int page, const std::function<void(TOptionsForm&)>& act)
    {
        TOptionsForm form(*Host);
        OnNextModal([act, &form](QWidget*) { act(form); });
        return form.Execute(*Options, page);
    }
    template <typename W = QWidget> static W* Control(TOptionsForm& form, const char* name)
    {
        W* widget = form.findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void Click(TOptionsForm& form, const char* name) { Control<QAbstractButton>(form, name)->click(); }
    static void Shoot(TOptionsForm& form, const QString& name) { form.grab().save(ScreenshotPath(name)); }
    QString Stored(const QString& name) { return Options->Registry->ReadSetting(name); }

    // Downloads `url` into Root + "down/" with the settings the dialog stored; answers the record once it
    // completed or failed.
    TDownloadFileData* Download(const QString& url)
    {
        if (!Downloads) {
            Downloads = std::make_unique<TDownloadFileList>(Options.get());
            SetDownloadFileList(Downloads.get());
        }
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Root + "down/";
        parameters.MaxSections = 1;
        parameters.AddPaused = true;
        QDir().mkpath(parameters.SaveDir);
        const int before = Downloads->Count();
        Downloads->AddDownload(parameters);
        EXPECT_EQ(Downloads->Count(), before + 1) << "the download was not added";
        TDownloadFileData* record = Downloads->At(Downloads->Count() - 1);
        record->StartEngine();
        TestEnv::WaitUntil([&] { return record->State == dsComplete || record->State == dsError; }, 30000);
        return record;
    }

    QTemporaryDir Home;
    QString Root;
    TLanguage Texts;
    std::unique_ptr<TProgrammOptions> Options;
    TFakeMainWindow Fake;
    std::unique_ptr<TProxyList> Proxies;
    std::unique_ptr<TServiceScope> Services;
    std::unique_ptr<TRecordingHost> Host;
    std::unique_ptr<TDownloadFileList> Downloads;
};
