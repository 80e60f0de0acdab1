#pragma once

// The real main window on a temporary home, with fake engines and a recording shell, for the tests of its
// actions: downloads are made in the states a test needs, rows are selected by ID in the real list view,
// and actions are found by their object names.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "platform/RecordingShellLauncher.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

class TActionsFixture : public ::testing::Test {
protected:
    // The keys the actions see held.
    class THeldKeys : public IKeyboardState {
    public:
        bool IsKeyPressed(int key) override { return Held.contains(key); }
        QList<int> Held;
    };

    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.ConnectionTypeChooser = &KeepDefault;
        if (FakeEngines)
            host.EngineFactory = &Factory;
        if (RecordShell)
            host.ShellLauncher = &Launcher;
        host.Keyboard = &Keys;
        host.DownloadWindows = DownloadWindows;
        Services = std::make_unique<TServiceScope>(host);
        QDir().mkpath(FilesFolder());
    }
    void TearDown() override
    {
        Form.reset();
        Services.reset();
    }
    TMainForm& Start(const QString& programFolder = {})
    {
        TMainFormParameters parameters;
        parameters.ProgramFolder =
            programFolder.isEmpty() ? qEnvironmentVariable("KV_BINARY_DIR") : programFolder;
        parameters.StartTimer = false;
        parameters.Clock = Clock;
        Form.Start(parameters);
        return *Form;
    }
    TDownloadFileList& List() { return *Form->DownloadList(); }
    QString FilesFolder() const { return Home.path() + "/files/"; }
    // A download of `name` in the given state (complete ones get their file written), shown in the view.
    TDownloadFileData* Add(const QString& name, TDownloadState state, int node = 1)
    {
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1:1/" + name;
        parameters.SaveDir = FilesFolder();
        parameters.AddPaused = true;
        Form->Options()->IAddItemToBegin = false; // rows in the order the test adds them
        List().AddDownload(parameters);
        TDownloadFileData* record = List().FindByURL(parameters.URL, QString());
        record->State = state;
        record->NodeID = node;
        if (state == dsComplete) {
            record->TargetPath = FilesFolder() + name;
            TestEnv::WriteFile(record->TargetPath, "data of " + name.toUtf8());
        }
        List().InvalidateCounters();
        Form->FillDownloadListView();
        return record;
    }
    QTableView* View() { return Form->findChild<QTableView*>("ListView"); }
    void Select(const QList<TDownloadFileData*>& records)
    {
        QItemSelection selection;
        for (TDownloadFileData* record : records)
            if (const int row = RowOf(record); row >= 0)
                selection.select(View()->model()->index(row, 0), View()->model()->index(row, 0));
        View()->selectionModel()->select(selection,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    int RowOf(const TDownloadFileData* record)
    {
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            if (qobject_cast<TDownloadListModel*>(View()->model())->RecordAt(row) == record)
                return row;
        return -1;
    }
    QAction* Action(const QString& name)
    {
        QAction* action = Form->MainActionList()->Action(name);
        EXPECT_NE(action, nullptr) << name.toStdString();
        Form->MainActionList()->UpdateAll();
        return action;
    }

    // Shows the window and makes it the active one, as the user's click on it does: its shortcuts work.
    void ShowActive()
    {
        Form->resize(900, 600);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        WaitFor([this] { return Form->windowHandle() && Form->windowHandle()->isExposed(); }, 5000);
        TestEnv::Spin(20);
    }
    // The value the settings store holds now.
    static QString Stored(const QString& name) { return T3RKRegistry("Kelvane").ReadSetting(name); }

    // Runs the event loop until `done` holds; false after the time-out.
    static bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Empty: the current time.
    std::function<QDateTime()> Clock;
    // Off for tests of real downloads: the built-in engines run.
    bool FakeEngines = true;
    // Off where a test's stand-in program must really run: the desktop launcher starts it.
    bool RecordShell = true;
    // The download windows (progress, completion) a test installs before SetUp; none by default.
    IDownloadWindows* DownloadWindows = nullptr;
    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    TRecordingShellLauncher Launcher;
    TNoWindowConnectionTypeChooser KeepDefault;
    THeldKeys Keys;
    std::unique_ptr<TServiceScope> Services;
    TProgramForm Form;
};
