// The progress window's pictures and colours from the current skin: the links' pictures, the resume sign
// and the section bar's frame and ZIP marks.
#include "dialogs/download/DownloadProgressForm.h"

#include "dialogs/download/ProgressWindowHost.h"

#include <QLabel>

namespace {

constexpr int kPictureSize = 16;

QPixmap Picture(const QList<QIcon>& pictures, int index)
{
    return index >= 0 && index < pictures.size() ? pictures[index].pixmap(kPictureSize, kPictureSize)
                                                 : QPixmap();
}

} // namespace

// Skins with a long strip of button pictures carry the links' pictures there; shorter ones take them
// from the menus' strip.
void TDownloadProgressForm::ApplySkin()
{
    const TProgressFormLook look = Host ? Host->Look() : TProgressFormLook();
    const int buttons = int(look.ButtonPictures.size());
    URLImage->setPixmap(buttons < 40 ? Picture(look.PopupPictures, 21) : Picture(look.ButtonPictures, 39));
    AdditionalImage->setPixmap(Picture(look.ButtonPictures, buttons >= 40 ? 40 : 14));
    OpinionImage->setPixmap(buttons < 43 ? Picture(look.PopupPictures, 8) : Picture(look.ButtonPictures, 42));
    ResumePictures = look.ResumeIcons;
    SetResumeSupport(ResumeMode);
    SIPaintBox->FrameColor = look.SectionColor;
    SIPaintBox->ZipColor = look.ZipSectionColor;
    PaintSections(true);
}
