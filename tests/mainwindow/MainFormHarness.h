#pragma once

// The real main window on a temporary home with fake engines, a recording shell and a driven clock, for
// the tests of what the main window decides by time and state.

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/ConnectionTypes.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/plugins/PluginManager.h"
#include "mainwindow/tray/MessageF.h"
#include "platform/RecordingShellLauncher.h"
#include "support/ProgramForm.h"
#include "support/RecordingPowerControl.h"
#include "support/TestEnv.h"

class TMainFormHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.ConnectionTypeChooser = &KeepDefault;
        host.EngineFactory = &Factory;
        host.ShellLauncher = &Launcher;
        Services = std::make_unique<TServiceScope>(host);
        ClockTime = QDateTime(QDate(2026, 1, 8), QTime(12, 0)); // a Thursday
    }
    void TearDown() override
    {
        Form.reset();
        Services.reset();
    }

    // The timer does not run: the test drives the ticks. Plug-in events are recorded as "T:event".
    TMainForm& Start(const QStringList& arguments = {})
    {
        TMainFormParameters parameters;
        parameters.ProgramFolder =
            ProgramFolder.isEmpty() ? qEnvironmentVariable("KV_BINARY_DIR") : ProgramFolder;
        parameters.Arguments = arguments;
        parameters.StartTimer = false;
        parameters.Clock = [this] { return ClockTime; };
        Form.Start(parameters);
        Form->Plugins()->AddListener([this](const QString& event, const QString&) {
            Events << QString::number(Form->TimerTag) + ":" + event;
        });
        return *Form;
    }
    bool Raised(const QString& event) const
    {
        for (const QString& seen : Events)
            if (seen.section(':', 1) == event)
                return true;
        return false;
    }
    TProgrammOptions& Options() { return *Form->Options(); }
    TDownloadFileData* AddPaused(const QString& url, bool scheduled = false)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Home.path() + "/files/";
        parameters.AddPaused = true;
        Form->DownloadList()->AddDownload(parameters);
        TDownloadFileData* record = Form->DownloadList()->FindByURL(url, QString());
        if (record && scheduled)
            Form->DownloadList()->ToggleSchedule(record->ID);
        return record;
    }
    // The value the settings store holds now (what was saved).
    static QString Stored(const QString& name)
    {
        T3RKRegistry store("Kelvane");
        return store.ReadSetting(name);
    }
    // The visible count-down notice of the main timer, null when none shows.
    static TMessageForm* CountdownNotice()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TMessageForm*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

    QTemporaryDir Home;
    QString ProgramFolder; // empty: the build folder
    TFakeEngineFactory Factory;
    TRecordingShellLauncher Launcher;
    TRecordingPowerControl Power;
    TNoWindowConnectionTypeChooser KeepDefault;
    std::unique_ptr<TServiceScope> Services;
    TProgramForm Form;
    QDateTime ClockTime;
    QStringList Events;
};
