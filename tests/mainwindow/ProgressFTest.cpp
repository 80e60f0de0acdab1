// The small progress window: a count-down bar and its owner.
#include "mainwindow/tray/ProgressF.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(TProgressFormTest, ACountDownBarFillsAsTheWorkLeftShrinks)
{
    TProgressForm form;
    form.Prepare("Reading", "Reading the listing", true, 1000);
    EXPECT_EQ(form.windowTitle(), "Reading");
    EXPECT_EQ(form.ProgressLabel->text(), "Reading the listing");
    form.SetProgress(1000);
    EXPECT_EQ(form.ProgressBar->value(), 0);
    form.SetProgress(0);
    EXPECT_EQ(form.ProgressBar->value(), 1000);
    form.Prepare("Counting", "Counting up", false, 10);
    form.SetProgress(4);
    EXPECT_EQ(form.ProgressBar->value(), 4);
}

TEST(TProgressFormTest, ItStandsAboveItsOwnerOrAlone)
{
    TProgressForm alone;
    EXPECT_EQ(alone.parentWidget(), nullptr);
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    auto* owned = new TProgressForm(&owner);
    EXPECT_EQ(owned->parentWidget(), &owner);
    EXPECT_TRUE(owned->isWindow());
    owner.show();
    owned->show();
    EXPECT_NEAR(owned->frameGeometry().center().x(), owner.frameGeometry().center().x(), 2);
}
