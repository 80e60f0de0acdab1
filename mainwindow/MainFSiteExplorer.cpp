/*
 * Gives the site explorer what it needs from the main window: adding downloads, saving a log,
 * opening the options and the skin's pictures. Links go through the link intake, and nothing
 * happens when there is none. Pictures are given only while a skin file is in use, and empty
 * results stand for no skin.
 */
#include "mainwindow/MainFSiteExplorer.h"

#include "mainwindow/MainF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/skins/MySkin.h"

#include <utility>

namespace {

// The caught-links window takes a list with this source as an explorer selection.
constexpr int kExplorerSelection = 2;

} // namespace

void TMainFormSiteExplorerHost::AddDownloadFromSiteExplorer(const QString& url, const QString& user,
                                                            const QString& password)
{
    TLinkIntake* intake = Form.LinkIntake();
    if (!intake)
        return;
    TAddDownloadRequest request;
    request.FromLink = true;
    request.URL = url;
    request.User = user;
    request.Password = password;
    intake->OpenAddDownloadWindow(request);
}

void TMainFormSiteExplorerHost::AddURLsFromSiteExplorer()
{
    TLinkIntake* intake = Form.LinkIntake();
    if (!intake)
        return;
    // The source is set before the message goes out, so that it is already in place when the links
    // are taken.
    if (TMainFormLinkLists* lists = Form.LinkLists())
        lists->CatchSource = kExplorerSelection;
    SendMessage(intake->Handle(), intake->AddUrlsMessage, 1, 0);
}

void TMainFormSiteExplorerHost::SetLastClipboardURL(const QString& text)
{
    if (TLinkIntake* intake = Form.LinkIntake())
        intake->LastClipboardURL = text;
}

// The log panel's own save, proposing the explorer's name for the file.
void TMainFormSiteExplorerHost::SaveLogToFile(const QStringList& lines, const QString& fileName, QWidget*)
{
    TLogPanel* panel = Form.Log();
    if (!panel)
        return;
    // The panel's save has no parameter for a name, so the explorer's name is lent to the panel
    // for this one call. The panel's own name is put back afterwards, or its next save would go by
    // the explorer's.
    const QString previous = std::exchange(panel->LogFileName, fileName);
    panel->SaveLogToFile(lines);
    panel->LogFileName = previous;
}

void TMainFormSiteExplorerHost::ShowOptionsDialog(int page, QWidget* owner)
{
    Form.ShowOptionsDialog(owner, page);
}

const IToolbarPictures* TMainFormSiteExplorerHost::ToolbarPictures() const
{
    // The file name decides, not the object: with an empty name the result is null even if the
    // form has pictures.
    return Form.SkinFileName.isEmpty() ? nullptr : Form.ToolbarPictures();
}

bool TMainFormSiteExplorerHost::ToolCaptionsAllowed() const
{
    // Captions are refused only by a skin that forbids them; without a skin they are allowed.
    return !Form.Skin() || Form.Skin()->AllowsToolCaptions();
}

QIcon TMainFormSiteExplorerHost::CommandPicture(const QString& action) const
{
    return Form.SkinCommandPicture(action);
}

QSize TMainFormSiteExplorerHost::CommandPictureSize() const
{
    const TMySkin* skin = Form.SkinFileName.isEmpty() ? nullptr : Form.Skin();
    if (!skin || skin->OwnActionPictures <= 0)
        return {};
    return QSize(skin->Lists.ActionsImageList.Width, skin->Lists.ActionsImageList.Height);
}

QList<QIcon> TMainFormSiteExplorerHost::FolderPictures() const
{
    QList<QIcon> pictures;
    if (const TMySkin* skin = Form.SkinFileName.isEmpty() ? nullptr : Form.Skin())
        for (int i = 0; i < skin->Lists.FTPExpTreeViewImageList.Count(); ++i)
            pictures << skin->Lists.FTPExpTreeViewImageList.Icon(i);
    return pictures;
}
