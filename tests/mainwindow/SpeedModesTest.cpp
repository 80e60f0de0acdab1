// The speed modes from the speed button, its menu and the track bar, and the notices to the browsers'
// toolbar bands: played against message windows of the test that stand for the bands.
#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "platform/FileWriteQueue.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "support/InputEvents.h"
#include "support/TestEnv.h"

namespace {

// A window that records every "IE3RKNotify" it is sent.
// The samples among what a band received.
QList<QPair<qint64, qint64>> Samples(const QList<QPair<qint64, qint64>>& received)
{
    QList<QPair<qint64, qint64>> samples;
    for (const auto& notice : received)
        if (notice.first >= 1000)
            samples << notice;
    return samples;
}

struct TBand {
    TBand() : Window("IEBar")
    {
        Window.SetWindowProc([this](quint32 message, qint64 wParam, qint64 lParam) {
            if (message == RegisterWindowMessage("IE3RKNotify"))
                Received << qMakePair(wParam, lParam);
            return qint64(0);
        });
    }
    TMessageWindow Window;
    QList<QPair<qint64, qint64>> Received;
};

class TSpeedModesTest : public TMainFormHarness {
protected:
    QSlider* TrackBar() { return Form->findChild<QSlider*>("SpeedTrackBar"); }
    void Trigger(const char* name)
    {
        Form->MainActionList()->UpdateAll();
        Form->MainActionList()->Action(name)->trigger();
    }
    void SetBands(const QString& value)
    {
        T3RKRegistry("Kelvane").WriteSetting("IEBarHandle", value, Form->PublishHandleInRegistry);
    }
};

TEST_F(TSpeedModesTest, TheMenuAndTheSpeedButtonSwitchTheModeTheTrackBarAndTheLimit)
{
    Start();
    Form->show();
    Options().SpeedModePar20 = 40000;
    const char* modes[] = {"UnlimitedSMAction", "AverageSMAction", "SlowSMAction", "SmartSMAction",
                           "ManualSMAction"};
    ASSERT_EQ(Form->SpeedModeMenu()->actions().size(), 5);
    // The first switch to unlimited tells once about the hot keys.
    QList<TSeenBox> seen;
    ClickOnNextModal("BitBtn2", &seen); // OK alone
    for (int mode : {2, 4, 0, 1, 3, 0}) {
        Trigger(modes[mode]);
        EXPECT_EQ(Options().SpeedMode, mode);
        EXPECT_EQ(Stored("SpeedMode"), QString::number(mode)) << "saved at once";
        EXPECT_EQ(TrackBar()->isVisible(), mode == 4) << mode;
        Form->MainActionList()->UpdateAll();
        EXPECT_TRUE(Form->MainActionList()->Action(modes[mode])->isChecked());
    }
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains("Kelvane"));
    EXPECT_EQ(Stored("SpeedHotKeyInfo"), "1");

    Trigger(modes[2]);
    EXPECT_EQ(Form->DownloadList()->GetSpeedLimit() ? Options().CurrentSpeedLimit() : 0, 40000);
    Form->MainActionList()->UpdateAll();
    EXPECT_TRUE(Form->MainActionList()->Action("SpeedModeAction")->toolTip().contains("40000"));

    // A right click on the speed button steps the mode: manual leads to unlimited.
    Trigger(modes[4]);
    QToolButton* button = Form->ToolButtonOf("SpeedModeAction");
    ASSERT_NE(button, nullptr);
    InputEvents::Click(button, Qt::RightButton);
    EXPECT_EQ(Options().SpeedMode, 0);
    EXPECT_FALSE(TrackBar()->isVisible());
    InputEvents::Click(button, Qt::RightButton);
    EXPECT_EQ(Options().SpeedMode, 1);

    // A left click opens the mode menu below the button.
    InputEvents::Click(button);
    EXPECT_TRUE(Form->SpeedModeMenu()->isVisible());
    Form->SpeedModeMenu()->hide();
}

TEST_F(TSpeedModesTest, TheTrackBarSetsTheManualLimitAndTheSaveFollowsOnTheNextTick)
{
    Start();
    Form->show();
    Trigger("ManualSMAction");
    ASSERT_TRUE(TrackBar()->isVisible());
    TrackBar()->setValue(250000);
    EXPECT_EQ(Options().ManualSpeedLimit, 250000);
    EXPECT_EQ(Options().CurrentSpeedLimit(), 250000);
    EXPECT_TRUE(TrackBar()->toolTip().contains("250000"));
    EXPECT_TRUE(Form->SaveOptionsPending);
    Form->TimerTimer();
    FileWriteQueue().WaitForIdle(); // the deferred save is written off the event loop
    EXPECT_EQ(Stored("ManualSpeedLimit"), "250000");
}

TEST_F(TSpeedModesTest, TheBandsGetASampleEverySecondTheSettingsNoticeAndTheClosingNotice)
{
    // The band is registered with the browser.
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey("\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", true));
    ASSERT_TRUE(machine.WriteString("{AF630916-6D0D-4BBD-B187-54389ED9374F}", "kvbar"));
    Start();
    // A first start takes the factory settings, without asking the browser; any later reading asks.
    Options().LoadOptions();
    ASSERT_TRUE(Options().IsToolbarInstalled);
    Form->TimerTimer(); // the first tick forgets the bands of an earlier run
    // Its settings go off the event loop: bands that register before they land are forgotten too.
    FileWriteQueue().WaitForIdle();
    TBand first, second;
    SetBands(QString("%1#junk#%2#").arg(first.Window.Handle()).arg(second.Window.Handle()));
    QList<QPair<qint64, qint64>> samples;
    for (int speed : {12345, 777}) {
        Form->SetTotalSpeedFigure(speed);
        Form->TimerTimer();
        samples << qMakePair(qint64(Form->SpeedGraph()->GetScale() + 1000), qint64(speed));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Samples(first.Received), samples);
    EXPECT_EQ(Samples(second.Received), samples);

    first.Received.clear();
    Options().SaveOptions();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.Received.contains(qMakePair(qint64(0), qint64(0)))) << "the settings changed";

    first.Received.clear();
    second.Received.clear();
    Form.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.Received.contains(qMakePair(qint64(201), qint64(0))));
    EXPECT_TRUE(second.Received.contains(qMakePair(qint64(201), qint64(0))));
    EXPECT_TRUE(Samples(first.Received).isEmpty());
}

TEST_F(TSpeedModesTest, ALongBandListIsNotifiedWholeAndKeepsItsNewestFifteen)
{
    Start();
    std::vector<std::unique_ptr<TBand>> bands;
    QString list;
    for (int i = 0; i < 55; ++i) {
        bands.push_back(std::make_unique<TBand>());
        list += QString::number(bands.back()->Window.Handle()) + '#';
    }
    SetBands(list);
    Form->NotifyBandsSettingsChanged();
    QCoreApplication::processEvents();
    for (const auto& band : bands)
        EXPECT_EQ(band->Received, (QList<QPair<qint64, qint64>>{{0, 0}}));
    QString newest;
    for (int i = 40; i < 55; ++i)
        newest += QString::number(bands[size_t(i)]->Window.Handle()) + '#';
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("IEBarHandle", Form->PublishHandleInRegistry), newest);
}

TEST_F(TSpeedModesTest, AWindowThatAsksGetsTheWholeGraphOldestFirst)
{
    Start();
    TBand asking;
    for (int second = 1; second <= 130; ++second) {
        Form->SetTotalSpeedFigure(second * 10);
        Form->TimerTimer();
    }
    const quint32 notify = RegisterWindowMessage("IE3RKNotify");
    SendMessage(Form->LinkIntake()->Handle(), notify, 200, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Samples(asking.Received).isEmpty()) << "a request without a window is ignored";
    SendMessage(Form->LinkIntake()->Handle(), notify, 200, qint64(asking.Window.Handle()));
    QCoreApplication::processEvents();
    const int count = Form->SpeedGraph()->GetGraphWidth();
    const auto samples = Samples(asking.Received);
    ASSERT_EQ(samples.size(), count);
    EXPECT_EQ(samples.last().second, 1300) << "the newest last";
    EXPECT_EQ(samples.first().second, (130 - count + 1) * 10) << "the oldest first";
}

} // namespace
