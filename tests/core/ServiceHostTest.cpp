#include "core/ServiceHost.h"

#include "core/DownloadDialogServices.h"
#include "core/MainWindowServices.h"

#include <gtest/gtest.h>

namespace {

class TPresentDialogs : public IDownloadDialogServices {
public:
    bool IsPresent() const override { return true; }
};

// A nested scope replaces only what it names and puts back exactly what was there before.
TEST(ServiceHostTest, NestedScopesOverlayAndRestore)
{
    TPresentDialogs outer, inner;
    TNoMainWindowServices mainWindow;
    {
        TServiceScope first({.MainWindow = &mainWindow, .DownloadDialogs = &outer});
        {
            // MainWindow is not named and so is null here, which means "keep the outer one", not
            // "clear it".
            TServiceScope second({.DownloadDialogs = &inner});
            EXPECT_EQ(ServiceHost().DownloadDialogs, &inner);
            EXPECT_EQ(ServiceHost().MainWindow, &mainWindow);
        }
        EXPECT_EQ(DownloadDialogServices(), &outer);
        EXPECT_EQ(MainWindowServices(), &mainWindow);
    }
    EXPECT_EQ(ServiceHost().DownloadDialogs, nullptr);
    EXPECT_FALSE(DownloadDialogServices()->IsPresent()) << "the stand-in answers once every scope ended";
}

TEST(ServiceHostDeathTest, ScopesEndingOutOfOrderStopTheProgram)
{
    TPresentDialogs dialogs;
    // The first scope is deleted while the second still lives. The death test runs this in a child
    // process, so the host here is unaffected.
    EXPECT_DEATH(
        {
            auto* first = new TServiceScope({.DownloadDialogs = &dialogs});
            TServiceScope second({.DownloadDialogs = &dialogs});
            delete first;
        },
        "reverse order");
}

} // namespace
