/*
 * Turns a skin archive into the colours, numbers and picture lists that the windows read. Apply
 * runs the steps: it unpacks if needed, resets the values, reads the configuration, then loads the
 * toolbar background, the bitmaps and the library's icons. The order matters: the configuration
 * supplies the transparent colour the bitmaps are loaded with, and the library's icons replace
 * lists the bitmaps have filled. Tables tie key and file names to members, so the loops that use
 * them need no code for a single key or bitmap. The toolbar getters at the end answer null where
 * the skin draws the toolbar itself.
 */
#include "mainwindow/skins/MySkin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "core/ExtFunc.h"
#include "core/SkinDllIcons.h"
#include "mainwindow/listview/ListColors.h"
#include "mainwindow/skins/SkinArchive.h"

namespace {

// The style always draws themed controls here, as visual themes do.
constexpr bool ThemesActive = true;
// An action strip with fewer pictures than this gets ten numbered ones appended by Apply.
constexpr int NumberedImagesBelow = 76;
// Zero-based place of the picture that the numbers are drawn over.
constexpr int MaxDownloadsImage = 37;

QColor Bgr(quint32 value)
{
    QColor color;
    ColorFromValue(value, color);
    return color;
}

// One configuration key, the member it sets and the value used when a skin does not give it.
struct TColorKey {
    const char* Key;
    QColor TMySkin::*Field;
    quint32 Default;
};

const TColorKey ColorKeys[] = {
    {"TransparentColor", &TMySkin::TransparentColor, 0xFFFFFF},
    {"ProgressFormIndicatorInfoColor", &TMySkin::ProgressFormIndicatorInfoColor, 0x800000},
    {"ProgressFormZIPIndicatorInfoColor", &TMySkin::ProgressFormZIPIndicatorInfoColor, 0x80000011},
    {"IndicatorInfoColor", &TMySkin::IndicatorInfoColor, 0x316E5A},
    {"BasketBackgroundColor", &TMySkin::BasketBackgroundColor, 0x94DDC5},
    {"BasketBackgroundButtonColor", &TMySkin::BasketBackgroundButtonColor, 0x7FC0AB},
    {"BasketNullSpeedColor", &TMySkin::BasketNullSpeedColor, 0x7FC0AB},
    {"BasketHighlitedColor", &TMySkin::BasketHighlitedColor, 0x316E5A},
    {"IndicatorTextColor", &TMySkin::IndicatorTextColor, 0x316E5A},
    {"IndicatorTextHighlightColor", &TMySkin::IndicatorTextHighlightColor, 0xC7F4E5},
    {"MaxDownloadsIndFontColor", &TMySkin::MaxDownloadsIndFontColor, 0x80000012},
};

struct TIntKey {
    const char* Key;
    int TMySkin::*Field;
    int Default;
};

const TIntKey IntKeys[] = {
    {"MaxDownloadsIndXDisp", &TMySkin::MaxDownloadsIndXDisp, 18},
    {"MaxDownloadsIndYDisp", &TMySkin::MaxDownloadsIndYDisp, 10},
    {"MaxDownloadsIndFontSize", &TMySkin::MaxDownloadsIndFontSize, 8},
};

// The bitmap of each list; `background` sets the list's background colour.
struct TListFile {
    // Joined to the work folder as it stands, so it carries its extension.
    const char* File;
    TImageList TSkinImageLists::*List;
    bool Background;
};

// The optional "butt_pr.bmp" and "folder.bmp" are not listed, because LoadBitmaps treats their
// absence specially.
const TListFile SkinBitmaps[] = {
    {"tb_btn.bmp", &TSkinImageLists::ActionsImageList, true},
    {"tb_btnd.bmp", &TSkinImageLists::DisabledActionsImageList, true},
    {"tb_btnh.bmp", &TSkinImageLists::HotActionsImageList, true},
    {"menu.bmp", &TSkinImageLists::ListViewPopupMenuImageList, true},
    {"menuh.bmp", &TSkinImageLists::MenuHotImageList, true},
    {"menud.bmp", &TSkinImageLists::MenuDisabledImageList, true},
    {"buttons.bmp", &TSkinImageLists::ButtonsImageList, true},
    {"resume.bmp", &TSkinImageLists::ResumeSupportImageList, true},
    {"messages.bmp", &TSkinImageLists::MessagesImageList, true},
    {"category.bmp", &TSkinImageLists::TreeViewImageList, false},
    {"states.bmp", &TSkinImageLists::StatesImageList, false},
};

// The lists a "skin.dll" may fill, under their "skin_dll.cfg" names; `face`: the background is the
// button face.
struct TDllList {
    const char* Name;
    TImageList TSkinImageLists::*List;
    bool Masked, Face;
};

const TDllList SkinDllLists[] = {
    {"tb_btn", &TSkinImageLists::ActionsImageList, true, false},
    {"tb_btnd", &TSkinImageLists::DisabledActionsImageList, true, false},
    {"tb_btnh", &TSkinImageLists::HotActionsImageList, true, false},
    {"menu", &TSkinImageLists::ListViewPopupMenuImageList, true, false},
    {"menud", &TSkinImageLists::MenuDisabledImageList, true, false},
    {"menuh", &TSkinImageLists::MenuHotImageList, true, false},
    {"category", &TSkinImageLists::TreeViewImageList, true, false},
    {"states", &TSkinImageLists::StatesImageList, true, false},
    {"buttons", &TSkinImageLists::ButtonsImageList, true, true},
    {"resume", &TSkinImageLists::ResumeSupportImageList, true, false},
    {"butt_pr", &TSkinImageLists::ButtonsProgressFormImageList, true, true},
    {"messages", &TSkinImageLists::MessagesImageList, true, true},
    {"folder", &TSkinImageLists::FTPExpTreeViewImageList, false, false},
};

} // namespace

// File names are appended to Folder directly, so it has to end in a separator.
TMySkin::TMySkin(const QString& workFolder) : Folder(IncludeBackslash(workFolder))
{
    SetDefaults();
}

// Runs before each configuration is read, so a key the new skin omits does not keep the previous
// skin's value. The picture lists are not touched here.
void TMySkin::SetDefaults()
{
    for (const TColorKey& k : ColorKeys)
        this->*k.Field = Bgr(k.Default);
    for (const TIntKey& k : IntKeys)
        this->*k.Field = k.Default;
    DrawToolbarByWinXP = true;
    // LoadToolbar sets this only when the skin draws the toolbar and has a background, so it must
    // be cleared here.
    BackgroundDrawn = false;
}

bool TMySkin::Apply(const QString& skinFile, bool /*starting*/)
{
    const QFileInfo info(skinFile);
    // The configuration is looked for under the skin's own name in lower case: "Blue.SKN" gives
    // "blue.cfg".
    QString base = info.fileName().toLower();
    if (base.endsWith(QLatin1String(".skn")))
        base.chop(4);
    const QString config = Folder + base + ".cfg";
    LoadedFromDll = false;
    if (!info.isFile())
        return false;
    // The skin counts as unpacked when both its configuration and "tb_btn.bmp" are in the work
    // folder; then the archive is not opened again.
    if (!(QFileInfo::exists(config) && QFileInfo::exists(Folder + "tb_btn.bmp")) && !Unpack(skinFile, config))
        return false;
    SetDefaults();
    ReadConfiguration(config);
    LoadToolbar();
    LoadBitmaps();
    LoadSkinDll();
    // Must be taken before the numbered pictures are added, as they are not the skin's own.
    OwnActionPictures = Lists.ActionsImageList.Count();
    // With 40 own pictures, the numbers 1 to 10 land at places 40 to 49 and OwnActionPictures
    // stays 40. With 76 or more, nothing is added.
    if (Lists.ActionsImageList.Count() < NumberedImagesBelow) {
        AddNumberedImages(Lists.ActionsImageList);
        if (Lists.HotActionsImageList.Count() > 0)
            AddNumberedImages(Lists.HotActionsImageList);
    }
    const bool fewStates = Lists.StatesImageList.Count() < 24;
    // The comparison serves as the row index: 24 or more state pictures choose the first row,
    // fewer the second. Both rows hold places in StatesImageList, which the log takes its icons
    // from.
    const int icons[2][4] = {{20, 21, 22, 23}, {7, 8, 2, 4}};
    std::copy(icons[fewStates], icons[fewStates] + 4, LogIcons);
    return true;
}

bool TMySkin::Unpack(const QString& skinFile, const QString& configFile)
{
    // The work folder is the skin's alone: the previous skin goes entirely, and so does a skin that
    // unpacked only in part, so that no half skin counts as unpacked on the next start.
    QDir(Folder).removeRecursively();
    // An archive that unpacks but lacks the configuration of the expected name is refused too.
    if (UnpackSkinArchive(skinFile, Folder) && QFileInfo::exists(configFile))
        return true;
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder);
    return false;
}

// If the file cannot be opened, the defaults from SetDefaults stand.
void TMySkin::ReadConfiguration(const QString& configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    StripComments(lines);
    for (const QString& line : lines) {
        QString key, value;
        int index = -1;
        // Lines that are not a key and value are skipped without ending the reading. The index is
        // only there because the splitter returns one.
        if (!SplitIndexedKeyValue(line, key, value, index))
            continue;
        key = key.trimmed();
        value = value.trimmed();
        // Unknown keys leave `known` false, so they never stop the reading. Key names are compared
        // with case.
        bool ok = true, known = false;
        for (const TColorKey& k : ColorKeys)
            if (key == QLatin1String(k.Key)) {
                known = true;
                ok = ParseColorValue(value, this->*k.Field);
            }
        for (const TIntKey& k : IntKeys)
            if (key == QLatin1String(k.Key)) {
                known = true;
                const int number = value.toInt(&ok);
                // A failed toInt returns 0, so the field is written only on success: "abc" for
                // MaxDownloadsIndFontSize leaves 8 and ends the reading below.
                if (ok)
                    this->*k.Field = number;
            }
        if (key == QLatin1String("DrawToolbarByWinXP")) {
            known = true;
            const int number = value.toInt(&ok);
            if (ok)
                DrawToolbarByWinXP = number != 0;
        }
        // A value that does not convert ends the reading; what was read stays.
        if (known && !ok)
            return;
    }
}

// With themes fixed as active, the skin's DrawToolbarByWinXP decides alone.
bool TMySkin::SystemDrawsToolbar() const
{
    return ThemesActive && DrawToolbarByWinXP;
}

// Needs the configuration read first, for the transparent colour and DrawToolbarByWinXP. The sizes
// are reset at the top because the early returns leave them as they are.
void TMySkin::LoadToolbar()
{
    ToolbarButtonSize = 16;
    ToolbarPanelHeight = 0;
    IndicatorHeight = 40;
    const QString background = Folder + "tb_bgrn.bmp";
    ToolbarBackground = QImage();
    if (QFileInfo(background).isFile())
        ToolbarBackground.load(background);
    Lists.ToolBarBgrnImageList.Clear();
    // Button backgrounds are loaded only if the skin draws the toolbar; otherwise the list stays
    // empty.
    if (!SystemDrawsToolbar())
        LoadImageListFromFile(Lists.ToolBarBgrnImageList, Folder + "tb_bbgrn.bmp", TransparentColor, true);
    const int h = ToolbarBackground.height();
    if (h <= 0)
        return;
    // The speed graph follows the background's height even when the style draws the toolbar. For a
    // height of 44 the graph gets 44; only a skin-drawn toolbar also gets a panel of 49 and
    // buttons of 44.
    IndicatorHeight = h;
    if (SystemDrawsToolbar())
        return;
    ToolbarPanelHeight = h + 5;
    ToolbarButtonSize = h;
    const QRgb key = TransparentColor.rgb();
    // False only when the pixels at (0, 0) and (0, 2) both have the transparent colour. Each size
    // test stands before the pixel it protects, so a tiny picture counts as drawn and is not read
    // out of range.
    BackgroundDrawn = ToolbarBackground.width() < 3 || ToolbarBackground.pixel(0, 0) != key ||
                      ToolbarBackground.height() < 3 || ToolbarBackground.pixel(0, 2) != key;
}

// The category list must be loaded before FillFTPExplorerList, which copies from it.
void TMySkin::LoadBitmaps()
{
    for (const TListFile& f : SkinBitmaps)
        LoadImageListFromFile(Lists.*f.List, Folder + f.File, TransparentColor, f.Background);
    // Optional: a skin without it must not show the previous skin's buttons.
    Lists.ButtonsProgressFormImageList.Clear();
    if (QFileInfo::exists(Folder + "butt_pr.bmp"))
        LoadImageListFromFile(Lists.ButtonsProgressFormImageList, Folder + "butt_pr.bmp", TransparentColor,
                              true);
    if (QFileInfo::exists(Folder + "folder.bmp"))
        LoadImageListFromFile(Lists.FTPExpTreeViewImageList, Folder + "folder.bmp", TransparentColor, true);
    else
        FillFTPExplorerList();
}

// Runs after LoadBitmaps, so the bitmaps are already there to fall back on, list by list.
void TMySkin::LoadSkinDll()
{
    const QString dll = Folder + "skin.dll", config = Folder + "skin_dll.cfg";
    if (!ThemesActive || !QFileInfo(dll).isFile() || !QFileInfo(config).isFile())
        return;
    // Only the lists the library really fills are replaced: any other keeps the skin's bitmap.
    TSkinDllIcons icons;
    if (!icons.Read(dll))
        return;
    for (const TDllList& d : SkinDllLists) {
        // Filled on the side and copied over only on success, so a failed read cannot damage the
        // bitmap's list.
        TImageList list;
        if (!LoadImageListFromSkinDll(d.Name, list, icons, config, d.Masked))
            continue;
        if (d.Face)
            list.BkColor = Bgr(0x8000000F);
        Lists.*d.List = list;
        LoadedFromDll = true;
    }
}

void TMySkin::FillFTPExplorerList()
{
    // The explorer's icons borrowed from the category icons; emptied first, so that repeated skin changes
    // do not grow the list.
    TImageList& ftp = Lists.FTPExpTreeViewImageList;
    const TImageList& tree = Lists.TreeViewImageList;
    ftp.Clear();
    ftp.Width = ftp.Height = 16;
    ftp.Masked = true;
    // Places outside the category list are skipped and later icons move up. With 10 category
    // pictures, the places taken are 1, 0, 9, 9 and 4; with none, the result is empty.
    for (int index : {1, 0, tree.Count() - 1, 29, 29, 9, 4})
        if (index >= 0 && index < tree.Count())
            ftp.Images.append(tree.Images[index].scaled(16, 16));
}

// Appends ten tiles, numbered 1 to 10 in that order, to the end of `list`.
void TMySkin::AddNumberedImages(TImageList& list) const
{
    const QColor face = Bgr(0x8000000F);
    QFont font;
    font.setBold(true);
    // Qt accepts only point sizes above zero, and the skin's value may be anything.
    font.setPointSize(qMax(1, MaxDownloadsIndFontSize));
    for (int i = 1; i <= 10; ++i) {
        // At least one pixel each way, since a QPainter cannot draw on an empty image.
        QImage tile(qMax(1, list.Width), qMax(1, list.Height), QImage::Format_ARGB32);
        tile.fill(face);
        QPainter p(&tile);
        // A shorter strip gets the bare number on the button face colour.
        if (MaxDownloadsImage < list.Count())
            p.drawImage(0, 0, list.Images[MaxDownloadsImage]);
        p.setFont(font);
        p.setPen(MaxDownloadsIndFontColor);
        const QString number = QString::number(i);
        const int w = QFontMetrics(font).horizontalAdvance(number);
        // MaxDownloadsIndXDisp is the number's right edge: at 18, a number 12 pixels wide starts
        // at 6, so "10" and "9" end at the same place.
        p.drawText(QRect(MaxDownloadsIndXDisp - w, MaxDownloadsIndYDisp, w, tile.height()),
                   Qt::AlignLeft | Qt::AlignTop, number);
        p.end();
        const bool masked = list.Masked;
        // The tile was filled with the face colour, which is now passed as its mask colour.
        // Masking is switched on for this call alone and the list's own setting put back.
        list.Masked = true;
        list.AddMasked(tile, face);
        list.Masked = masked;
    }
}

const TImageList* TMySkin::ToolbarImages() const
{
    return SystemDrawsToolbar() ? &Lists.ActionsImageList : nullptr;
}

const TImageList* TMySkin::ToolbarDisabledImages() const
{
    return SystemDrawsToolbar() ? &Lists.DisabledActionsImageList : nullptr;
}

const TImageList* TMySkin::ToolbarHotImages() const
{
    // The count includes numbered pictures Apply has added: a hot strip of 5 that received ten has
    // 15 and is used.
    return SystemDrawsToolbar() && Lists.HotActionsImageList.Count() >= 11 ? &Lists.HotActionsImageList
                                                                           : nullptr;
}
