/*
 * Replaces the engine, the dialogs and the main window of a download list with doubles that act at
 * once and write down what they are told, so that list logic runs without network or windows. The
 * fixture installs the window and the factory as services before it creates the list that works
 * with them. A fake engine passes its state changes straight to its record, and windows made by
 * the main window double append to that double's one journal, which shows the order of calls
 * across them. Tests build records through Add and Running and then read the public fields.
 */
#pragma once

// Scripted engine and recording main window shared by the download-list tests.

#include <QStringList>
#include <memory>
#include <vector>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

// An engine whose stops complete at once: pause goes 3 -> 1 -> 0 (or 6), failure 3 -> 5 -> 4.
class TFakeEngine : public IDownloadEngine {
public:
    // Only a reference is kept, so the record must still exist whenever SetState or CurrentURL
    // runs.
    explicit TFakeEngine(TDownloadFileData& record) : Record(record) {}
    ~TFakeEngine() override { ++Destroyed(); }

    void Start() override
    {
        Calls << "Start";
        SetState(dsDownloading);
    }
    void Pause(bool backToQueue) override
    {
        Calls << (backToQueue ? "PauseToQueue" : "Pause");
        // Both states pass through SetState, so the record sees the intermediate dsPausing even
        // though the stop is over before Pause returns.
        SetState(dsPausing);
        SetState(backToQueue ? dsWaiting : dsPaused);
    }
    void Fail(bool) override
    {
        // Unlike Start and Pause, this leaves no entry in Calls; a test recognises a failure by
        // the state.
        SetState(dsErroring);
        SetState(dsError);
    }
    void SetState(TDownloadState newState) override
    {
        // Set before the record is told, so that code reached from Record.SetState and asking
        // State() already gets the new value.
        EngineState = newState;
        Record.SetState(newState, newState == dsDownloading ? ssReceiving : ssConnecting);
    }
    TDownloadState State() const override { return EngineState; }
    bool IsBusy() const override { return Busy; }
    // States such as dsPausing or dsErroring do not hold the engine back; only Busy and
    // dsDownloading do. Paused with Busy set gives false, paused without it gives true.
    bool CanFree() const override { return !Busy && EngineState != dsDownloading; }
    void Detach() override { Calls << "Detached"; }
    QString CurrentURL() const override { return Record.URL; }
    bool IsCompletionPending() const override { return CompletionPending; }
    void SetURLAndTarget(const TURL&, TProxySettings*, const QString& target, qint64, const QString&,
                         const QString&, bool) override
    {
        Target = target;
    }
    void RestartSections(int) override { Calls << "Restart"; }
    void FlushBuffers() override {}
    void SettingsChanged() override { Calls << "Settings"; }
    void SetPartFileName(const QString& path) override { PartFileName = path; }
    void FreeClosedSockets() override { Calls << "FreeSockets"; }
    void CancelConnectionWait() override { Calls << "CancelWait"; }
    void ConnectionEstablished() override { Calls << "Connected"; }
    void WriteReserveTable() override { Calls << "Reserve"; }

    // One count for the whole process that is not reset here, so a test should compare the values
    // before and after its step. Being static, it can be read after the engine is gone.
    static int& Destroyed()
    {
        static int count = 0;
        return count;
    }

    TDownloadFileData& Record;
    // Does not follow the record's state at construction, which is why Running sets both by hand.
    TDownloadState EngineState = dsPaused;
    bool Busy = false;
    bool CompletionPending = false;
    QString Target;
    QString PartFileName;
    QStringList Calls;
};

// A progress window that remembers what it was told; `Journal` is shared with the test.
class TRecordingProgressWindow : public IDownloadProgressWindow {
public:
    // The journal is not owned and must outlive the window. Without one, Note does nothing.
    explicit TRecordingProgressWindow(QStringList* journal = nullptr) : Journal(journal) {}
    bool IsVisible() const override { return Visible; }
    bool IsIdle() const override { return true; }
    void Show() override { Visible = true; }
    void Close() override { Visible = false; }
    void SetStateText(TDownloadState, const QString& text) override { StateText = text; }
    void SetTitleText(const QString&) override {}
    void SetURL(const QString&) override {}
    void SetTargetPath(const QString&) override {}
    void SetResumeSupport(quint8) override {}
    void SetDownloadTime(int) override {}
    void UpdateAll(const TDownloadFileData&) override { Note("UpdateAll"); }
    void ApplyLanguageTexts() override { Note("Language"); }
    void ApplySkin() override { Note("Skin"); }
    void RotateBanner() override { Note("Banner"); }
    void PaintSections(bool) override { Note("Paint"); }
    // A fixed size lets placement be worked out by hand: on the 1280 by 1024 screen below, the
    // frame fits entirely up to left 880 and top 724.
    QSize FrameSize() const override { return {400, 300}; }
    void MoveTo(const QPoint& topLeft) override { Position = topLeft; }

    void Note(const QString& what)
    {
        if (Journal)
            Journal->append("progress:" + what);
    }
    QStringList* Journal = nullptr;
    bool Visible = true;
    QString StateText;
    // Stays at -1, -1 until MoveTo is called, which tells an unplaced window from one put at 0, 0.
    QPoint Position{-1, -1};
};

class TRecordingCompleteDialog : public IDownloadCompleteDialog {
public:
    // The journal is required here, since the methods append to it without a check.
    explicit TRecordingCompleteDialog(QStringList* journal) : Journal(journal) {}
    void ShowForDownload(TDownloadFileData& record, const QString& name, qint64 size, const QString& path,
                         const QString& url) override
    {
        Journal->append(QString("complete:%1 %2 %3 %4 %5").arg(record.ID).arg(name).arg(size).arg(path, url));
    }
    void ApplyLanguageTexts() override { Journal->append("complete:Language"); }
    QStringList* Journal;
};

class TRecordingLoginDialog : public ILoginDialog {
public:
    explicit TRecordingLoginDialog(QStringList* journal) : Journal(journal) {}
    void ShowForDownload(TDownloadFileData& record, const QString& message) override
    {
        Journal->append(QString("login:%1 %2").arg(record.ID).arg(message));
    }
    void ApplyLanguageTexts() override { Journal->append("login:Language"); }
    void ApplySkin() override { Journal->append("login:Skin"); }
    QStringList* Journal;
};

class TFakeEngineFactory : public IDownloadEngineFactory {
public:
    std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData& record) override
    {
        ++Created;
        return std::make_unique<TFakeEngine>(record);
    }
    // Counts engines made by the factory only; Running makes its own and leaves this alone.
    int Created = 0;
};

// Records what the list and its records ask of the main window; message boxes answer from a script.
class TRecordingMainWindow : public TNoWindowEngineMainWindowServices {
public:
    bool Exists() const override { return true; }
    bool IsStartingUp() const override { return StartingUp; }
    QString FirstCommandLineParameter() const override { return CommandLine; }
    int TimerSeconds() const override { return Seconds; }
    void FillDownloadListView() override { ++Fills; }
    void UpdateDownloadListItem(int id) override { Rows << id; }
    void SelectDownloadListItem(int id) override { Selected = id; }
    void RequestListRefresh() override { ++ListRefreshes; }
    // Requests are counted and not carried out, so a test that wants the effect has to run the
    // queue itself.
    void RequestQueueRun() override { ++QueueRuns; }
    void QueueSound(int kind) override { Sounds << kind; }
    void ShowTrayBalloon(const QString&, const QString& text, int, int) override { Balloons << text; }
    void BroadcastPluginEvent(const QString& event, const QString& parameters) override
    {
        Events << event + ":" + parameters;
    }
    void AllDownloadsDone() override { ++AllDone; }
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        Dialogs << message.Buttons + "/" + QString::number(message.Seconds) + "/" + message.Text;
        // Answers are used up from the front, one for each dialog. With {6, 7} the first dialog
        // gets 6, the second 7, and the third falls back to its own default button.
        if (Answers.isEmpty())
            return DefaultAnswer(message.DefaultButton);
        return Answers.takeFirst();
    }
    int ShowPropertiesDialog(TDownloadFileData&, const QString& proposedName) override
    {
        ProposedNames << proposedName;
        return PropertiesAnswer;
    }
    std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData&) override
    {
        Windows << "progress";
        auto window = std::make_unique<TRecordingProgressWindow>(&Windows);
        // The recording window starts out visible; hiding it here makes a later Show detectable.
        window->Visible = false;
        return window;
    }
    std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() override
    {
        Windows << "new complete";
        return std::make_unique<TRecordingCompleteDialog>(&Windows);
    }
    std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) override
    {
        Windows << QString("new login%1").arg(ownedByExplorer ? " (explorer)" : "");
        return std::make_unique<TRecordingLoginDialog>(&Windows);
    }
    std::optional<QRect> FrontProgressWindowRect() const override { return FrontWindow; }
    QRect MainWindowRect() const override { return {100, 100, 800, 600}; }
    QRect ScreenRect() const override { return {0, 0, 1280, 1024}; }
    bool IsLogTabVisible() const override { return LogTabVisible; }
    TDownloadFileData* UpdateWindowDownload() override { return UpdateDownload; }

    bool StartingUp = false;
    QString CommandLine;
    int Seconds = 100;
    int Fills = 0;
    QList<int> Rows;
    int Selected = -1;
    int ListRefreshes = 0;
    int QueueRuns = 0;
    QList<int> Sounds;
    QStringList Balloons;
    QStringList Events;
    int AllDone = 0;
    QStringList Dialogs;
    QList<int> Answers;
    QStringList ProposedNames;
    int PropertiesAnswer = 2;
    QStringList Windows; // what was created and told, in order
    std::optional<QRect> FrontWindow;
    bool LogTabVisible = false;
    TDownloadFileData* UpdateDownload = nullptr;
};

// Options, main window and engine factory installed for one test, and a list using them.
struct TDownloadListFixture {
    TDownloadListFixture()
    {
        Options.MaxNumberSimultaneouslyDownloads = 3;
        Options.UseAutoRenameFile = false;
        Options.IShowProgressWindowOnBegin = false;
        // The members are complete when this body runs, so the services are already installed when
        // the list is created.
        List = std::make_unique<TDownloadFileList>(&Options);
        List->FileName.clear();
    }
    ~TDownloadListFixture()
    {
        // The records were given a raw pointer to the list, so they go while the list still exists
        // and the services are installed.
        List->Clear();
        List.reset();
    }

    // Appends a record without going through AddDownload (no queue run, no questions).
    TDownloadFileData& Add(const QString& url, TDownloadState state = dsPaused, quint8 priority = 0)
    {
        auto record =
            std::make_unique<TDownloadFileData>(List->Count(), TLogCallback(), false, &Options, List.get());
        // The ID is separate from the position: in a fresh list the first record has ID 1 at index
        // 0.
        record->ID = List->NextID++;
        record->SetURL(url);
        // Written directly, not through SetState, so nothing reacts to it; the counters are
        // therefore invalidated below.
        record->State = state;
        record->Priority = priority;
        record->ResumeMode = 2;
        List->Append(std::move(record));
        List->InvalidateCounters();
        return *List->At(List->Count() - 1);
    }
    // Makes a record "running": an engine in state 3.
    TFakeEngine& Running(TDownloadFileData& record)
    {
        auto engine = std::make_unique<TFakeEngine>(record);
        // Taken before the move, which leaves `engine` empty.
        TFakeEngine& ref = *engine;
        record.Engine = std::move(engine);
        // Start is not used, so Calls remains empty and the record's SetState does not run.
        ref.EngineState = dsDownloading;
        record.State = dsDownloading;
        List->InvalidateCounters();
        return ref;
    }
    // One number for each record in list order: downloading, paused, waiting reads "306".
    QString States() const
    {
        QString text;
        for (const auto& record : List->Records())
            text += QString::number(int(record->State));
        return text;
    }

    // The order of these members matters: Services takes the addresses of MainWindow and Factory,
    // and the list uses Options, so these are built first and destroyed last.
    TProgrammOptions Options;
    TRecordingMainWindow MainWindow;
    TFakeEngineFactory Factory;
    TServiceScope Services{{.EngineMainWindow = &MainWindow, .EngineFactory = &Factory}};
    std::unique_ptr<TDownloadFileList> List;
};
