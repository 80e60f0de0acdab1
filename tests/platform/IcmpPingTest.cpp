#include "platform/IcmpPing.h"

#include <gtest/gtest.h>

// Only the loopback is pinged: no echo and no name lookup ever leaves the machine.
TEST(IcmpPingTest, LoopbackAnswersItsEchoesAndATestPingerStandsIn)
{
    TSystemPinger system;
    for (int i = 0; i < 3; ++i) {
        const TPingReply reply = system.Ping("127.0.0.1", 2000);
        EXPECT_TRUE(reply.Resolved);
        EXPECT_EQ(reply.Status, 0);
        EXPECT_GE(reply.EchoTimeMs, 0);
        EXPECT_LT(reply.EchoTimeMs, 2000);
    }
    struct TNoEcho : IPinger {
        TPingReply Ping(const QString&, int) override { return {11010, 0}; }
    } fake;
    SetPinger(&fake);
    EXPECT_EQ(Pinger(), &fake);
    EXPECT_EQ(Pinger()->Ping("127.0.0.1", 10).Status, 11010);
    SetPinger(nullptr);
    EXPECT_NE(Pinger(), &fake);
    EXPECT_NE(Pinger(), nullptr);
}
