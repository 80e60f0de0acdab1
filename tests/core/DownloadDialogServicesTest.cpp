#include "core/DownloadDialogServices.h"

#include "core/ServiceHost.h"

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
    {
        TServiceScope services({.DownloadDialogs = &fake});
        EXPECT_TRUE(DownloadDialogServices()->IsPresent());
        EXPECT_EQ(fake.Asked, 1);
    }
    EXPECT_FALSE(DownloadDialogServices()->IsPresent());
}

} // namespace
