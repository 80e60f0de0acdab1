#include "core/DownloadDialogServices.h"

#include <gtest/gtest.h>

namespace {

class TRecordingDownloadDialogs : public IDownloadDialogServices {
public:
    mutable int Asked = 0;
    bool IsPresent() const override
    {
        ++Asked;
        return true;
    }
};

TEST(DownloadDialogServicesTest, AccessorFallsBackToTheStandIn)
{
    EXPECT_FALSE(DownloadDialogServices()->IsPresent());
    TRecordingDownloadDialogs fake;
    SetDownloadDialogServices(&fake);
    EXPECT_TRUE(DownloadDialogServices()->IsPresent());
    EXPECT_EQ(fake.Asked, 1);
    SetDownloadDialogServices(nullptr);
    EXPECT_FALSE(DownloadDialogServices()->IsPresent());
}

} // namespace
