/*
 * Fills and shows a small topmost window about a finished download, then carries out the choice
 * made in it. ShowForDownload stores the record, name, path and address in members, sets the texts
 * and the icon, lays out the name line and brings the window up; the click handlers later work
 * from those members. The same object can be filled again, so values from the previous showing,
 * such as the tick and a shortened name, are reset at each call. Texts are set once at
 * construction and again on a language change.
 */
#include "dialogs/download/DownloadCompleteDialogForm.h"

#include "core/ExtFunc.h"
#include "core/FileTypeIcons.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/OpenActionTexts.h"
#include "core/ProgrammOptions.h"
#include "core/SizeFormat.h"
#include "dialogs/download/ProgressWindowHost.h"
#include "engine/list/DownloadFileData.h"
#include "mainwindow/BoldFocusedButton.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kWidth = 387;
constexpr int kHeight = 136;
constexpr int kIconSize = 32;

} // namespace

// The host is kept by address and may be null, and the click handlers test it. The texts are
// applied once before any download is known, so ApplyLanguageTexts has to work with an empty file
// name.
TDownloadCompleteDialogForm::TDownloadCompleteDialogForm(IProgressWindowHost* host, QWidget* parent)
    : QDialog(parent), Host(host)
{
    setObjectName("DownloadCompleteDialogForm");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName("FileLabel");
    QFont bold = FileLabel->font();
    bold.setBold(true);
    FileLabel->setFont(bold);
    SizeLabel = new QLabel(this);
    SizeLabel->setObjectName("SizeLabel");
    DontShowCheckBox = new QCheckBox(this);
    DontShowCheckBox->setObjectName("DontShowCheckBox");
    DontShowCheckBox->setGeometry(8, 112, kWidth - 16, 18);
    IconImage = new QLabel(this);
    IconImage->setObjectName("IconImage");
    IconImage->resize(kIconSize, kIconSize);
    OpenSpeedButton = new QPushButton(this);
    OpenSpeedButton->setObjectName("OpenSpeedButton");
    OpenSpeedButton->setDefault(true);
    OpenFolderSpeedButton = new QPushButton(this);
    OpenFolderSpeedButton->setObjectName("OpenFolderSpeedButton");
    CancelSpeedButton = new QPushButton(this);
    CancelSpeedButton->setObjectName("CancelSpeedButton");
    // Buttons start at x = 8, 134 and 260: each is 120 wide with a gap of 6, and the last one ends
    // at 380 of the 387 pixels.
    int x = 8;
    for (QPushButton* button : {OpenSpeedButton, OpenFolderSpeedButton, CancelSpeedButton}) {
        button->setGeometry(x, 76, 120, 30);
        BoldWhileFocused(button);
        x += 126;
    }
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setGeometry(8, 70, kWidth - 16, 2);
    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName("CaptionLabel");
    CaptionLabel->setAlignment(Qt::AlignCenter);
    CaptionLabel->setGeometry(8, 8, kWidth - 16, 20);
    connect(OpenSpeedButton, &QPushButton::clicked, this, &TDownloadCompleteDialogForm::OpenSpeedButtonClick);
    connect(OpenFolderSpeedButton, &QPushButton::clicked, this,
            &TDownloadCompleteDialogForm::OpenFolderSpeedButtonClick);
    // The tick takes effect through the three buttons only. Escape and the title bar's close
    // button do not pass through these handlers, so they leave the option as it was.
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] {
        SwitchOffWhenTicked();
        close();
    });
    ApplyLanguageTexts();
    FollowLanguage(this, &TDownloadCompleteDialogForm::ApplyLanguageTexts);
}

void TDownloadCompleteDialogForm::ApplyLanguageTexts()
{
    CaptionLabel->setText(InterfaceText(lsOtherForms, 30001));
    DontShowCheckBox->setText(InterfaceText(lsOtherForms, 30013));
    // The caption and hint of the Open button depend on the file name, so FileName must be set
    // before this runs. A hint number of 0 means no tooltip.
    const auto [caption, hint] = OpenActionTexts(FileName);
    OpenSpeedButton->setText(InterfaceText(lsOtherForms, caption));
    OpenSpeedButton->setToolTip(hint ? InterfaceText(lsOtherForms, hint) : QString());
    OpenFolderSpeedButton->setText(InterfaceText(lsOtherForms, 30016));
    OpenFolderSpeedButton->setToolTip(InterfaceText(lsOtherForms, 30017));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    TitleSuffix = InterfaceText(lsOtherForms, 30000);
    if (!FileName.isEmpty())
        setWindowTitle(FileName + " - " + TitleSuffix);
}

void TDownloadCompleteDialogForm::ShowForDownload(TDownloadFileData& record, const QString& fileName,
                                                  qint64 size, const QString& path, const QString& url)
{
    // The record is neither copied nor owned; its address is used again when a button is clicked,
    // so it has to live at least that long.
    Download = &record;
    FileName = fileName;
    FilePath = path;
    URL = url;
    Size = size;
    // Called after FileName is stored, because both the Open button's texts and the window title
    // are made from it.
    ApplyLanguageTexts();
    DontShowCheckBox->setChecked(false);
    // Only the last extension is dropped: "a.tar.gz" is shown as "a.tar".
    FileLabel->setText(QFileInfo(fileName).completeBaseName());
    SizeLabel->setText("(" + FormatSizeDecimals(size, 2, 1) + ")");
    // Measures the two labels, so it has to follow their setText calls.
    PlaceNameAndSize();

    const QString hint = InterfaceText(lsOtherForms, 30010) + " " + path + "\r\n" +
                         InterfaceText(lsOtherForms, 30011) + " " + url + "\r\n" +
                         InterfaceText(lsOtherForms, 30012) + " " + FormatWithThousands(size) + " " +
                         InterfaceText(lsGeneralMessages, 13072);
    for (QLabel* label : {IconImage, FileLabel, SizeLabel})
        label->setToolTip(hint);
    QPixmap large;
    // The picture comes from the file type if there is one, else from the application's window
    // icon, else from the style's generic file icon.
    if (!GetFileTypeIcons(path, &large, nullptr) || large.isNull())
        large = QApplication::windowIcon().pixmap(kIconSize, kIconSize);
    if (large.isNull())
        large = style()->standardIcon(QStyle::SP_FileIcon).pixmap(kIconSize, kIconSize);
    IconImage->setPixmap(large.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    show();
    raise();
    activateWindow();
}

void TDownloadCompleteDialogForm::PlaceNameAndSize()
{
    FileLabel->adjustSize();
    SizeLabel->adjustSize();
    // The 48 is the 32 pixel icon plus a gap of 8 on either side of the name. With a name of 100
    // and a size of 60 pixels, needed is 208, the icon goes to x = 90 (179 / 2 rounded), the name
    // to 130 and the size to 238.
    int needed = FileLabel->width() + SizeLabel->width() + 48;
    const int room = kWidth - 16;
    int iconLeft;
    // Too wide for one line: needed is cut to 371, which puts the icon at x = 8 and the name at 48
    // with 331 pixels of room, and the size moves to a second line.
    if (needed > room) {
        needed = room;
        iconLeft = qRound((kWidth - needed) / 2.0);
        const int left = iconLeft + kIconSize + 8;
        FileLabel->setGeometry(left, 36, kWidth - left - 8, FileLabel->height());
        // A name longer than the line keeps its start and end; the hint has it whole.
        FileLabel->setText(
            FileLabel->fontMetrics().elidedText(FileLabel->text(), Qt::ElideMiddle, FileLabel->width()));
        SizeLabel->move(left, 36 + FileLabel->height() + 1);
    } else {
        iconLeft = qRound((kWidth - needed) / 2.0);
        const int left = iconLeft + kIconSize + 8;
        FileLabel->move(left, 41);
        SizeLabel->move(left + FileLabel->width() + 8, 41);
    }
    IconImage->move(iconLeft, 34);
}

void TDownloadCompleteDialogForm::SwitchOffWhenTicked()
{
    // Without an options object nothing can be stored, and the tick has no effect.
    TProgrammOptions* options = ProgrammOptions();
    if (!DontShowCheckBox->isChecked() || !options)
        return;
    options->ShowDownloadCompleteDialog = false;
    options->SaveOptions();
}

void TDownloadCompleteDialogForm::OpenSpeedButtonClick()
{
    // Whoever switches this dialog off still hears of completed downloads: in the tray, the first time.
    if (DontShowCheckBox->isChecked() && Host)
        Host->EnableTrayCompleteHintOnce();
    SwitchOffWhenTicked();
    if (Download)
        Download->MarkRead(1);
    // This window stays on top of others, so it is closed before the file is opened. The path and
    // address are members and remain usable after that.
    close();
    if (Host)
        Host->OpenDownloadedFile(FilePath, URL);
    else
        ShellOpenDocument(FilePath);
}

void TDownloadCompleteDialogForm::OpenFolderSpeedButtonClick()
{
    SwitchOffWhenTicked();
    if (Download)
        Download->MarkRead(1);
    close();
    // The folder goes straight to the shell, whether or not there is a host.
    ShellShowInFolder(FilePath);
}
