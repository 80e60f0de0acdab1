// The splash, about and skin-about windows open and answer.
#include "OptionsPageFixture.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "dialogs/settings/AboutF.h"
#include "dialogs/settings/AboutSkinF.h"
#include "dialogs/settings/SplashF.h"
#include "support/InputEvents.h"

namespace {

using SmallWindowsTest = OptionsPageFixture;

// Gives the labels and pictures of these windows, which are plain widgets without a click() of
// their own, a mouse click through InputEvents.
void ClickOn(QWidget* widget)
{
    InputEvents::Click(widget);
}

TEST_F(SmallWindowsTest, TheSplashFollowsTheStoredChoice)
{
    // A new form is built for each reading, so each Tag reflects what the store held when that
    // form was constructed.
    EXPECT_EQ(TSplashForm().Tag, 1) << "shown when nothing is stored";
    Options->Registry->WriteSetting("IShowSplash", "0");
    EXPECT_EQ(TSplashForm().Tag, 0);
    Options->Registry->WriteSetting("IShowSplash", "1");
    TSplashForm splash;
    EXPECT_EQ(splash.Tag, 1);
    EXPECT_EQ(splash.size(), QSize(361, 206));
    splash.grab().save(ScreenshotPath("SplashForm"));
}

TEST_F(SmallWindowsTest, TheAboutWindowShowsTheVersionAndRunsItsLinks)
{
    QStringList clicked;
    // The answer has to be queued before ShowAboutWindow, because the test only goes on once the
    // window is closed, and it is the handler's OK click that closes it.
    OnNextModal([&](QWidget* box) {
        auto* about = static_cast<TAboutForm*>(box);
        EXPECT_EQ(about->VerLabel->text(), "ver. 5.7.6.1233");
        // The order of these two clicks is the order expected in the list at the end.
        ClickOn(about->HomePageLabel);
        ClickOn(about->EmailLabel);
        about->grab().save(ScreenshotPath("AboutForm"));
        about->OkBitBtn->click();
    });
    ShowAboutWindow(
        nullptr, [&] { clicked << "home"; }, [&] { clicked << "mail"; });
    EXPECT_EQ(clicked, QStringList({"home", "mail"}));
}

TEST_F(SmallWindowsTest, TheSkinAboutWindowClosesWithoutItsPictureAndOnAClick)
{
    // This part has to run before about.bmp is saved below, since it relies on the file being
    // absent from Root.
    TAboutSkinForm missing;
    EXPECT_EQ(missing.exec(), int(QDialog::Rejected)) << "no about.bmp: it closes at once";

    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(Root + "about.bmp", "BMP"));
    TAboutSkinForm shown;
    OnNextModal([&](QWidget*) {
        EXPECT_EQ(shown.size(), QSize(120, 80));
        shown.grab().save(ScreenshotPath("AboutSkinForm"));
        ClickOn(shown.Image);
    });
    EXPECT_EQ(shown.exec(), int(QDialog::Accepted));

    // A skin's picture is read where the skin was unpacked, not from the temporary folder.
    QImage own(60, 30, QImage::Format_RGB32);
    own.fill(Qt::darkBlue);
    // QImage::save creates no folders, so mkpath comes first, and && skips the save when that
    // fails.
    ASSERT_TRUE(QDir().mkpath(Root + "Skin") && own.save(Root + "Skin/about.bmp", "BMP"));
    TAboutSkinForm skin;
    skin.Picture = Root + "Skin/about.bmp";
    OnNextModal([&](QWidget*) {
        // The 120 by 80 picture still lies in Root, so a size of 60 by 30 proves that the path in
        // Picture was the one read.
        EXPECT_EQ(skin.size(), QSize(60, 30));
        ClickOn(skin.Image);
    });
    EXPECT_EQ(skin.exec(), int(QDialog::Accepted));
}

} // namespace
