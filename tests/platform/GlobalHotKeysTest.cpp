/*
 * Checks that on an unreachable display registration answers false and both ways of unregistering
 * can still be called.
 */
#include "platform/GlobalHotKeys.h"

#include <gtest/gtest.h>

TEST(GlobalHotKeys, WithoutADisplayRegistrationFails)
{
    TGlobalHotKeys hotKeys(":none-such-display.0");
    EXPECT_FALSE(hotKeys.IsAvailable());
    EXPECT_FALSE(hotKeys.Register(1, hkShift | hkControl, 'O'));
    EXPECT_FALSE(hotKeys.IsRegistered(1));
    hotKeys.Unregister(1);
    hotKeys.UnregisterAll();
}
