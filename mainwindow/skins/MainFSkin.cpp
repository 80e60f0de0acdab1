// The main window's side of skins: the skin applied at start-up and from the Skins menu, and the windows
// that take its pictures and colours (the speed graph, the category tree, the pop-ups, the toolbar).
#include "mainwindow/MainF.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QStyle>

#include "core/Reg3rk.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/toolbar/IndicatorPaintBox.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "mainwindow/tray/MyBaloonHint.h"
#include "mainwindow/tree/CategoryTree.h"
#include "mainwindow/tree/TreeViewImages.h"

namespace {
constexpr int SpeedGraphScaleStep = 5120;
}

// Zero until ApplyStartupSkin has made the skin object, and also while that object holds no
// pictures.
int TMainForm::OwnActionPictureCount() const
{
    return SkinObject ? SkinObject->OwnActionPictures : 0;
}

// Makes the skin object and tries one file. SkinObject stays in place even if that fails, holding
// its default colours and empty lists, so a non-null SkinObject does not mean that a skin is
// applied.
void TMainForm::ApplyStartupSkin()
{
    // A folder of the skin's own inside the temp folder: unpacking empties it, which must touch nothing else.
    SkinObject = std::make_unique<TMySkin>(FolderPaths.Temp + "Skin/");
    SkinFileName = SettingsStore->ReadSetting(QStringLiteral("SkinFileName1"), true);
    QString file = SkinFileName;
    // The fallback serves a stored name that is empty, missing or a folder. A file that exists but
    // does not apply is not replaced by a standard skin: it ends in the else branch below.
    if (!QFileInfo(file).isFile())
        file = FolderPaths.Skins +
               (QFileInfo::exists(FolderPaths.Skins + "Standard.skn") ? "Standard.skn" : "Standard2.skn");
    if (SkinObject->Apply(file, true)) {
        SkinFileName = file;
        SetTreeViewImages(SkinIcons(SkinObject->Lists.TreeViewImageList));
    } else {
        // The empty name is what tells ApplySkinToMenus that no skin is applied, since SkinObject
        // is set either way.
        SkinFileName.clear();
    }
}

// Keeps the list's order, so a picture's index in the strip is also its index in the result.
QList<QIcon> TMainForm::SkinIcons(const TImageList& list)
{
    QList<QIcon> icons;
    for (int i = 0; i < list.Count(); ++i)
        icons << list.Icon(i);
    return icons;
}

QList<QIcon> TMainForm::MessageKindIcons() const
{
    QList<QIcon> kinds = SkinObject ? SkinIcons(SkinObject->Lists.MessagesImageList) : QList<QIcon>();
    const QStyle::StandardPixmap standard[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                               QStyle::SP_MessageBoxInformation,
                                               QStyle::SP_MessageBoxQuestion};
    // Standard icons fill only the places the skin leaves open. With two skin pictures, places 0
    // and 1 are the skin's, and 2 and 3 become information and question.
    for (qsizetype k = kinds.size(); k < 4; ++k)
        kinds << style()->standardIcon(standard[k]);
    return kinds;
}

// Takes the size from the paint box and the rest from the skin; whatever is absent keeps the
// defaults of TSpeedGraphLook.
TSpeedGraphLook TMainForm::SpeedGraphLook() const
{
    TSpeedGraphLook look;
    look.ScaleStep = SpeedGraphScaleStep;
    if (IndicatorPaintBox) {
        look.Width = IndicatorPaintBox->width();
        look.Height = IndicatorPaintBox->height();
    }
    if (const TMySkin* skin = SkinObject.get()) {
        look.BackgroundFile = skin->WorkFile("spd_ind.bmp");
        look.BarFile = skin->WorkFile("spd_indl.bmp");
        look.TransparentColor = skin->TransparentColor;
        look.GraphColor = skin->IndicatorInfoColor;
        look.TextColor = skin->IndicatorTextColor;
        look.TextHighlightColor = skin->IndicatorTextHighlightColor;
    }
    return look;
}

// SpeedIndicator must exist by now, as the last line uses it without a check. The paint box is
// optional elsewhere because it is made only here.
void TMainForm::CreateSpeedGraph()
{
    // The panel above the lists: the toolbar goes at its left, the graph stays at its right end.
    QWidget* content = takeCentralWidget();
    auto* frame = new QWidget(this);
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    ToolBarPanel = new QWidget(frame);
    ToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    auto* panelRow = new QHBoxLayout(ToolBarPanel);
    panelRow->setContentsMargins(2, 2, 2, 2);
    panelRow->addStretch(1);
    IndicatorPaintBox = new TIndicatorPaintBox(ToolBarPanel);
    IndicatorPaintBox->setObjectName(QStringLiteral("IndicatorPaintBox"));
    IndicatorPaintBox->setFixedSize(TTimeSpeedIndicator::MaxWidth,
                                    SkinObject ? SkinObject->IndicatorHeight : 40);
    // Looks up SpeedIndicator at each paint, so a repaint without one draws nothing.
    IndicatorPaintBox->OnPaint = [this](QPainter& painter) {
        if (SpeedIndicator)
            SpeedIndicator->Paint(painter);
    };
    panelRow->addWidget(IndicatorPaintBox);
    rows->addWidget(ToolBarPanel);
    if (content)
        rows->addWidget(content, 1);
    // setCentralWidget deletes the central widget it replaces; the old content survives because it
    // was taken out first and now sits inside the frame.
    setCentralWidget(frame);
    // Comes after the box has its fixed size, which SpeedGraphLook reads.
    SpeedIndicator->Reconfigure(SpeedGraphLook());
}

const IToolbarPictures* TMainForm::ToolbarPictures() const
{
    return SkinObject.get();
}

// Brings the windows in line with the skin in SkinObject, which must exist. Windows not created
// yet are passed over.
void TMainForm::ReapplySkin()
{
    // The height goes first: SpeedGraphLook measures the box, and the repaint needs the graph
    // already reconfigured.
    if (IndicatorPaintBox)
        IndicatorPaintBox->setFixedHeight(SkinObject->IndicatorHeight);
    if (SpeedIndicator)
        SpeedIndicator->Reconfigure(SpeedGraphLook());
    if (IndicatorPaintBox)
        IndicatorPaintBox->update();
    // The new icons must be set before the tree is rebuilt with them.
    SetTreeViewImages(SkinIcons(SkinObject->Lists.TreeViewImageList));
    if (TreeView)
        TreeView->RebuildCategoryTree(ShowingCategoryID);
    if (Balloons) {
        const QString hint = SkinObject->WorkFile("hintf.bmp");
        Balloons->Setup(QFileInfo::exists(hint) ? hint : FolderPaths.Program + "hintf.bmp", windowIcon(),
                        MessageKindIcons());
    }
    ApplyToolButtonCaptions();
    ApplySkinToToolBar();
    if (LinkListActions)
        LinkListActions->DropBasket().Remake();
    if (Explorer)
        Explorer->ApplySkin();
    if (List)
        List->ApplySkin();
    // Sent last, so that receivers find the windows above already changed.
    emit SkinApplied();
}
