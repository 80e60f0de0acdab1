// Every test executable starts here: the test never touches the real user's files, so HOME and the
// XDG folders point into a fresh temporary folder before Qt or any unit reads them, and never acts on
// the machine's power.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Startup.h"
#include "support/RecordingPowerControl.h"
#include "support/TestEnv.h"

int main(int argc, char** argv)
{
    PlatformStartup();
    QTemporaryDir home(QDir::tempPath() + "/kvtest-XXXXXX");
    if (!home.isValid())
        return 2;
    TestEnv::UseHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever a test does, no power action reaches the machine.
    TRecordingPowerControl power;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
