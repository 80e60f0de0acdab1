// A download from a real nginx follows the speed modes switched through the main window's actions: held
// by the limiter in the slow mode, released when the mode goes back to unlimited, and whole at the end.
#include <QElapsedTimer>
#include <QRandomGenerator>

#include "ModalAnswers.h"
#include "NginxDownloadFixture.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/sections/SpeedLimit.h"

namespace {

class TSpeedModeDownloadTest : public TNginxDownloadFixture {};

TEST_F(TSpeedModeDownloadTest, ARunningDownloadFollowsTheModeTheMenuSwitches)
{
    ASSERT_TRUE(StartNginx());
    QByteArray payload(8 << 20, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/file.bin", payload));

    Start();
    // The hot-key notice of the first unlimited switch was shown before.
    Form->Registry()->WriteSetting("SpeedHotKeyInfo", "1");
    Form->Options()->SpeedModePar20 = 32 * 1024;
    Form->Options()->SpeedModePar21 = 2;
    Action("SlowSMAction")->trigger();
    ASSERT_EQ(Form->Options()->SpeedMode, 2);
    TSpeedLimit* limiter = Form->DownloadList()->GetSpeedLimit();
    ASSERT_NE(limiter, nullptr);

    TDownloadFileData* record = AddLink("file.bin");
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    Action("StartAction")->trigger();

    const auto shown = [&] { return List().FindByID(id); };
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return limiter->IsActive(); }, 30000)) << "the slow mode holds it";
    EXPECT_EQ(limiter->CurrentLimit, 32 * 1024);
    EXPECT_NE(shown()->State, dsComplete);

    Action("UnlimitedSMAction")->trigger();
    ASSERT_EQ(Form->Options()->SpeedMode, 0);
    const QString target = FilesFolder() + "file.bin";
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            return QFile::exists(target) && !QFile::exists(target + ".KVF") && shown()->State == dsComplete;
        },
        120000));
    EXPECT_EQ(limiter->CurrentLimit, TSpeedLimit::NoLimit) << "the limiter follows the mode";
    EXPECT_FALSE(limiter->IsActive());
    EXPECT_TRUE(TestEnv::ReadFile(target) == payload) << "byte-equal";
}

} // namespace
