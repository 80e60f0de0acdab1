// Who opens ".flv" files on this desktop: another player keeps them, and the built-in player page is then
// not offered them; when nobody does, this program takes them and is started with "-playflv FILE".
#include <QCoreApplication>

#include "core/Reg3rk.h"
#include "mainwindow/MainF.h"
#include "platform/FileAssociation.h"

void TMainForm::CheckFlvFileType()
{
    if (PortableMode)
        return;
    TFileTypeClaim claim;
    claim.MimeType = QStringLiteral("video/x-flv");
    claim.EntryName = QStringLiteral("kelvane-playflv.desktop");
    claim.Title = QStringLiteral("%1 FLV player").arg(ApplicationTitle);
    claim.Program = QCoreApplication::applicationFilePath();
    claim.Arguments = QStringList{QStringLiteral("-playflv")};
    FlvTypeCheck = std::make_unique<TFileTypeOwnerCheck>(claim);
    FlvTypeCheck->Start([this](bool ownedByOther) { FlvOwnedByOtherPlayer = ownedByOther; });
}
