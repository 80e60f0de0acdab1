// The main window's banner list, read at start-up for the progress windows.
#include "mainwindow/MainF.h"

#include "core/Reg3rk.h"
#include "mainwindow/portal/BannerList.h"
#include "mainwindow/portal/CountryCode.h"

void TMainForm::CreateBannerList()
{
    BannerListObject = std::make_unique<TBannerList>(FolderPaths.Program + "temp/", ::GetCountryCode(),
                                                     SettingsStore->ReadSetting(QStringLiteral("DSB")));
}
