#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include "core/ImageList.h"
#include "mainwindow/toolbar/ToolbarPictures.h"

// The main window's pictures, filled by the skin.
struct TSkinImageLists {
    TImageList ActionsImageList, DisabledActionsImageList, HotActionsImageList;
    TImageList ListViewPopupMenuImageList, MenuDisabledImageList, MenuHotImageList;
    TImageList TreeViewImageList, StatesImageList, ButtonsImageList, ResumeSupportImageList;
    TImageList ButtonsProgressFormImageList, MessagesImageList, FTPExpTreeViewImageList, ToolBarBgrnImageList;
};

// A skin: a ZIP or RAR archive (".skn") of bitmaps and a configuration file, unpacked into the skin work
// folder, whose colours and pictures the windows take. A "skin.dll" in it is never loaded: its icons are
// read as data, and each list they do not fill keeps its bitmap.
class TMySkin : public IToolbarPictures {
public:
    explicit TMySkin(const QString& workFolder);

    // Unpacks (unless this skin is the one unpacked already), reads the colours and fills the lists. False
    // when the file is missing or no skin; the work folder then holds no skin.
    bool Apply(const QString& skinFile, bool starting);
    void AddNumberedImages(TImageList& list) const;
    // Tool buttons show captions only while the desktop style draws the toolbar.
    bool AllowsToolCaptions() const { return SystemDrawsToolbar(); }
    QString WorkFolder() const { return Folder; }
    QString WorkFile(const QString& name) const { return Folder + name; }

    QImage ToolbarBackground;
    bool BackgroundDrawn = false;
    QColor TransparentColor, IndicatorInfoColor, BasketBackgroundColor, BasketNullSpeedColor;
    QColor BasketHighlitedColor, IndicatorTextColor, IndicatorTextHighlightColor;
    QColor ProgressFormIndicatorInfoColor, ProgressFormZIPIndicatorInfoColor;
    int MaxDownloadsIndXDisp = 18, MaxDownloadsIndYDisp = 10, MaxDownloadsIndFontSize = 8;
    QColor MaxDownloadsIndFontColor, BasketBackgroundButtonColor;
    bool DrawToolbarByWinXP = true;
    bool LoadedFromDll = false; // some list was filled from the skin's "skin.dll"
    TSkinImageLists Lists;
    // The skin's own pictures in ActionsImageList, without the numbered ones added after them.
    int OwnActionPictures = 0;
    int LogIcons[4] = {7, 8, 2, 4};
    int IndicatorHeight = 40;
    int ToolbarButtonSize = 16, ToolbarPanelHeight = 0;

    // ---- IToolbarPictures ----
    const TImageList* ToolbarImages() const override;
    const TImageList* ToolbarDisabledImages() const override;
    const TImageList* ToolbarHotImages() const override;
    const TImageList& ButtonBackgrounds() const override { return Lists.ToolBarBgrnImageList; }
    const QImage& Background() const override { return ToolbarBackground; }
    bool IsBackgroundDrawn() const override { return BackgroundDrawn; }
    int ButtonSize() const override { return ToolbarButtonSize; }
    int PanelHeight() const override { return ToolbarPanelHeight; }

private:
    bool Unpack(const QString& skinFile, const QString& configFile);
    void SetDefaults();
    void ReadConfiguration(const QString& configFile);
    void LoadToolbar();
    void LoadBitmaps();
    void LoadSkinDll();
    void FillFTPExplorerList();
    bool SystemDrawsToolbar() const;

    QString Folder;
};
