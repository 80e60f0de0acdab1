// The idle time the smart speed mode reads comes from the X server (run by xvfb-run): typing in another
// program counts as the user being there, although this program's windows saw no input at all.
#include <QProcess>
#include <QThread>

#include "ActionsFixture.h"
#include "platform/DesktopIdleTime.h"

namespace {

class TDesktopIdleTest : public TActionsFixture {};

bool TypeInAnotherProgram()
{
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "shift"});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

TEST_F(TDesktopIdleTest, TypingInAnotherProgramEndsTheIdleTime)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    const TDesktopIdleTime desktop;
    ASSERT_GE(desktop.IdleMilliseconds(), 0) << "the X server's screen-saver extension answers";
    Start();
    QThread::msleep(1500);
    EXPECT_GE(Form->GetIdleMilliseconds(), 1400);
    ASSERT_TRUE(TypeInAnotherProgram());
    EXPECT_LT(desktop.IdleMilliseconds(), 1000);
    EXPECT_LT(Form->GetIdleMilliseconds(), 1000) << "the main window's own count would say 1.5 s";
}

TEST(DesktopIdleTime, WithoutAnXServerNothingAnswers)
{
    EXPECT_EQ(TDesktopIdleTime(":987").IdleMilliseconds(), -1);
}

} // namespace
