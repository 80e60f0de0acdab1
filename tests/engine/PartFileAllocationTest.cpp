// A fast download into a part file whose blocks are still being allocated: nothing is written beside the
// allocation, the workers leave what arrives past the buffer cap in their sockets, and once the allocation
// ends they read on. A data folder in memory (tmpfs) used to make the allocation outlast the first 32 MiB,
// after which the download stood still for minutes.

#include "DownloadListFixture.h"
#include "engine/sections/DownloadFile.h"
#include "peers/NginxPeer.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using TestEnv::FileHash;

class PartFileAllocationTest : public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        UseServerDownloadOptions();
        // Part files above 10 MB are allocated when they are created.
        Options.UseReserveDiskSpace = true;
        SetProgrammOptions(&Options);
    }

    // Runs the started download to its end; true when it completed. LongestStall: the longest time in
    // which no byte arrived.
    bool RunToEnd(TDownloadFileData* record, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 lastBytes = -1;
        qint64 lastChange = 0;
        const bool stopped = TestEnv::WaitUntil(
            [&] {
                if (record->FetchedBytes != lastBytes) {
                    LongestStall = std::max(LongestStall, clock.elapsed() - lastChange);
                    lastBytes = record->FetchedBytes;
                    lastChange = clock.elapsed();
                }
                return (record->State == dsComplete || record->State == dsError) &&
                       !(record->Engine && record->Engine->IsCompletionPending());
            },
            timeoutMs);
        LongestStall = std::max(LongestStall, clock.elapsed() - lastChange);
        return stopped && record->State == dsComplete;
    }

    qint64 LongestStall = 0;
    // Big payloads live in memory: the source as well as the data folder.
    QTemporaryDir Memory{QStringLiteral("/dev/shm/kv-alloc-XXXXXX")};
};

} // namespace

TEST_F(PartFileAllocationTest, DataFolderInMemoryTakesAFastDownloadWithoutStall)
{
    if (!Memory.isValid())
        GTEST_SKIP() << "no /dev/shm";
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Memory.path() + "/nginx"));
    const QString source = nginx.Root + "/big.bin";
    ASSERT_TRUE(Peers::WritePayloadFile(source, 384 << 20));
    TDownloadFileData* record = AddPaused(nginx.Url("big.bin"), Memory.path() + "/down");
    record->StartEngine();
    // Without the fault this takes about a second; the stall lasted until the hang watch restarted the
    // section, a minute and more later.
    ASSERT_TRUE(RunToEnd(record, 60000));
    EXPECT_LT(LongestStall, 5000);
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    EXPECT_EQ(record->FetchedBytes, 384 << 20) << "bytes were fetched twice";
}

TEST_F(PartFileAllocationTest, SlowAllocationHoldsTheReadsAndTheDownloadReadsOnAfterIt)
{
    const QString folder = Memory.isValid() ? Memory.path() : Dir.path();
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(folder + "/nginx"));
    const QString source = nginx.Root + "/slow.bin";
    const qint64 size = 128 << 20;
    ASSERT_TRUE(Peers::WritePayloadFile(source, size));
    TDownloadFileData* record = AddPaused(nginx.Url("slow.bin"), folder + "/down");
    record->StartEngine();
    auto* engine = dynamic_cast<TDownloadFile*>(record->Engine.get());
    ASSERT_NE(engine, nullptr);
    // An allocation that takes a second and a half, as a slow file system's would; its end comes without
    // the thread's report, so only the bounded hold brings the workers back.
    TPartFile* part = TDownloadFileTestAccess::PartFile(*engine).get();
    part->UseReserveDiskSpace = false; // no real allocation thread, whose end would come too soon
    part->PreallocRunning = true;
    qint64 mostBuffered = 0;
    qint64 writtenWhileAllocating = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (!part->PreallocRunning)
            return;
        mostBuffered = std::max(mostBuffered, engine->Table.BufferedBytes());
        writtenWhileAllocating = std::max(writtenWhileAllocating, QFileInfo(part->PartFilePath).size());
    });
    sample.start(10);
    QTimer::singleShot(1500, [part] { part->PreallocRunning = false; });
    ASSERT_TRUE(RunToEnd(record, 30000));
    EXPECT_LT(LongestStall, 5000);
    // The cap held: past it the data waited in the sockets (a socket buffer or two beyond).
    EXPECT_GT(mostBuffered, PartFileBufferCap);
    EXPECT_LT(mostBuffered, PartFileBufferCap + (4 << 20));
    EXPECT_EQ(writtenWhileAllocating, 0) << "written beside the allocation";
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
}
