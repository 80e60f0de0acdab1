/*
 * Turns a text, a file or a generated series of addresses into downloads. An import runs on a
 * worker thread and its result is written to the shared list file, on which the caught-links
 * window is then opened; the rows marked there go one by one to the batch-add window. CatchSource
 * and the countdown are set before AddingURLsAction and used up by it. Dialogs and message
 * processing can let the program's exit through, so Exiting and the download list are tested again
 * before more links are added.
 */
#include "mainwindow/intake/MainFLinkLists.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <utility>

#include "core/Language.h"
#include "core/LinkImport.h"
#include "core/MainWindowServices.h"
#include "core/Reg3rk.h"
#include "core/URLsList.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/actions/LinkListActions.h"
#include "mainwindow/actions/ListFileActions.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/tray/MainFDropBasket.h"

Q_LOGGING_CATEGORY(lcLinkLists, "kelvane.linklists", QtInfoMsg)

namespace {

// In a long silent batch the window keeps answering every 200 links.
constexpr int SilentBreathEvery = 200;

TBatchLink LinkOf(const TCaughtRow& row, const QString& referer, const QString& folder)
{
    TBatchLink link;
    link.URL = row.Href;
    link.Referer = referer;
    link.SaveFolder = folder;
    link.Description = row.Comment;
    return link;
}

} // namespace

TMainFormLinkLists::TMainFormLinkLists(TMainForm& form) : Form(form)
{
    connect(&form, &TMainForm::ProgramExit, this, [this] { Exiting = true; });
    Basket = std::make_unique<TMainFormDropBasket>(form, *this);
    if (TMainActionList* actions = form.MainActionList())
        Actions = std::make_unique<TLinkListActions>(form, *this, *actions);
}

// Defaulted here, where the types held by unique_ptr are complete; the header only declares them
// forward.
TMainFormLinkLists::~TMainFormLinkLists() = default;

void TMainFormLinkLists::AddingURLsAction()
{
    const int source = CatchSource;
    // Taken and zeroed in one step, so a countdown serves one window: 15 goes to this one and the
    // next gets 0.
    const int countdown = std::exchange(CatchCountdownSeconds, 0);
    std::unique_ptr<ICatchURLsWindow> window;
    if (Windows)
        window = Windows->CreateCatchURLsWindow(&Form, [this](const QString& text) {
            if (TLinkIntake* intake = Form.LinkIntake())
                intake->LastClipboardURL = text;
        });
    if (!window) {
        qCDebug(lcLinkLists) << "no caught-links window for the list of kind" << source;
    } else {
        window->SetPictures(CatchURLsPictures());
        if (window->Execute(source, URLsListPath(), countdown) == 1 && !Exiting && Form.DownloadList()) {
            CatchConfirmedByTimer = window->ConfirmedByTimer();
            AddMarkedLinks(*window);
            CatchConfirmedByTimer = false;
        }
    }
    // Also reached when no window could be made or it was cancelled, so the next list starts as
    // kind 0 unless its caller sets another.
    CatchSource = 0;
    if (T3RKRegistry* store = Form.Registry())
        store->WriteSetting("UseAutoGetDescriptionFromIE", "1");
}

TCatchURLsPictures TMainFormLinkLists::CatchURLsPictures() const
{
    TCatchURLsPictures pictures;
    const TMySkin* skin = Form.Skin();
    if (!skin)
        return pictures;
    TImageList tiles;
    tiles.Masked = true;
    // A skin whose pictures came from its library gives these from there too, read as data only.
    const bool fromDll = skin->LoadedFromDll &&
                         LoadImageListFromSkinDll(QStringLiteral("catch"), tiles, skin->WorkFile("skin.dll"),
                                                  skin->WorkFile("skin_dll.cfg"), true);
    if (fromDll || LoadImageListFromFile(tiles, skin->WorkFile("catch.bmp"), skin->TransparentColor, false))
        for (int i = 0; i < tiles.Count(); ++i)
            pictures.Tiles << tiles.Icon(i);
    const TImageList& buttons = skin->Lists.ButtonsImageList;
    // Each index is used only when the strip is long enough: 41 pictures give 18 and 40, 30 give
    // 18 and 14, 16 give only 14, and 14 give none.
    const int more = buttons.Count() > 40 ? 40 : 14;
    if (buttons.Count() > 18)
        pictures.FilterGlyph = buttons.Icon(18);
    if (buttons.Count() > more)
        pictures.MoreGlyph = buttons.Icon(more);
    return pictures;
}

void TMainFormLinkLists::AddMarkedLinks(ICatchURLsWindow& window)
{
    std::vector<TCaughtRow> marked;
    for (TCaughtRow& row : window.Rows())
        if (row.Marked)
            marked.push_back(std::move(row));
    if (marked.empty())
        return;
    const std::unique_ptr<IBatchAddWindow> adder =
        Windows->CreateBatchAddWindow(&Form, CatchConfirmedByTimer);
    // The first marked link is the download and the others its mirrors: a, b and c give URL a with
    // b and c on separate lines, the last break trimmed. An empty save folder is passed.
    if (window.AsMirrors()) {
        TBatchLink link = LinkOf(marked[0], window.Referer(), QString());
        for (size_t i = 1; i < marked.size(); ++i)
            link.Mirrors += marked[i].Href + "\r\n";
        link.Mirrors = link.Mirrors.trimmed();
        adder->ShowDownloadInfo(link);
        return;
    }
    // A batch confirmed by the countdown shows no window to ask about.
    const bool unattended = CatchConfirmedByTimer;
    bool asking = !unattended;
    bool silent = false;
    // Once no window shows, the links go in as one batch of the list: one queue run, one refill of the
    // view and one sync of its indexes for them all, so that each link costs the same however many came
    // before it.
    std::optional<TListBatch> batch;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (i > 0 && !silent && !unattended) {
            Form.repaint();
            Form.ProcessPendingMessages();
            if (Exiting || !Form.DownloadList() || !AskToGoOn(*adder, asking, silent))
                break;
        }
        // True at links 5, 205, 405 and so on, counted from 0, so a batch of up to five links does
        // not stop for messages here.
        if ((silent || unattended) && i % SilentBreathEvery == 5)
            Form.ProcessPendingMessages();
        if (Exiting || !Form.DownloadList())
            break;
        // Made once, at the first link added without a window; that may be in the middle of the
        // loop, after the user chose to add the rest silently.
        if ((silent || unattended) && !batch)
            batch.emplace(*Form.DownloadList());
        // A batch confirmed by the countdown is not silent: it still passes the window's save
        // folder and does not reuse settings.
        TBatchLink link = LinkOf(marked[i], window.Referer(), silent ? QString() : window.SaveToFolder());
        link.ReuseSettings = silent;
        // Outside a silent run each link is marked as the last. With five links and silence from
        // the second, links 1 and 5 are marked and 2 to 4 are not.
        link.LastOfBatch = !silent || i + 1 == marked.size();
        adder->ShowDownloadInfo(link);
    }
    batch.reset();
    Form.repaint();
    Form.ProcessPendingMessages();
}

// Yes after an applied link adds the rest silently; Yes after a cancelled one ends the batch; No
// goes on with windows either way. The check box only stops further questions: with No, the
// remaining links still open their windows.
bool TMainFormLinkLists::AskToGoOn(const IBatchAddWindow& window, bool& asking, bool& silent)
{
    if (!asking)
        return true;
    const bool cancelled = window.NotApplied();
    bool dontAsk = false;
    const int answer =
        Form.ShowMessageDialog({.Kind = mkQuestion,
                                .Title = InterfaceText(lsGeneralMessages, 13054),
                                .Text = InterfaceText(lsUserMessages, cancelled ? 14086 : 14087),
                                .Seconds = 30,
                                .Buttons = "YES NO",
                                .DefaultButton = "YES",
                                .CheckBoxCaption = InterfaceText(lsUserMessages, 14085),
                                .CheckBox = &dontAsk});
    if (dontAsk)
        asking = false;
    if (Exiting || !Form.DownloadList())
        return false;
    if (answer != mrYes)
        return true;
    if (cancelled)
        return false;
    silent = true;
    return true;
}

void TMainFormLinkLists::ParseUrlList(const QString& fileOrReferer, const QString& text,
                                      const QString& saveFolder, bool fromFTPListing)
{
    // A file or text of many megabytes takes seconds to read: that runs off the event loop, and the
    // window goes on with the links when they are read.
    auto* reading = new QFutureWatcher<TLinkImport>(this);
    // Connected before the future is set, so a quick import cannot finish unheard. The texts are
    // copied into both lambdas, as the caller's references may be gone by then.
    connect(reading, &QFutureWatcher<TLinkImport>::finished, this, [=, this] {
        reading->deleteLater();
        --ImportsRunning;
        if (!Exiting)
            LinksRead(reading->result(), fileOrReferer, text, fromFTPListing);
    });
    ++ImportsRunning;
    reading->setFuture(QtConcurrent::run(
        [fileOrReferer, text, saveFolder] { return ImportLinks(fileOrReferer, text, saveFolder); }));
}

void TMainFormLinkLists::LinksRead(const TLinkImport& import, const QString& fileOrReferer,
                                   const QString& text, bool fromFTPListing)
{
    // Remembered even when it holds no links; the first character is the kind mark and is cut off,
    // so "3abc" leaves "abc".
    if (import.Kind == 3 && Form.LinkIntake())
        Form.LinkIntake()->LastClipboardURL = text.mid(1);
    // A list that cannot be written counts as one without links, since the window is opened on the
    // file.
    if (import.List.Links.empty() || !WriteURLsList(URLsListPath(), import.List)) {
        ReportNoLinks(import.Kind, import.FromFile, import.FromFile ? fileOrReferer : import.List.Referer);
        return;
    }
    if (fromFTPListing)
        QFile::remove(Form.TempFolder() + "ftpf.txt");
    CatchSource = fromFTPListing ? 3 : 1;
    AddingURLsAction();
}

void TMainFormLinkLists::ReportNoLinks(int kind, bool fromFile, const QString& fileOrReferer)
{
    if (T3RKRegistry* store = Form.Registry())
        store->WriteSetting("UseAutoGetDescriptionFromIE", "1");
    // A clipboard list without links is passed over in silence, after the setting is back at "1"
    // as AddingURLsAction would have left it.
    if (!fromFile && kind == 3)
        return;
    const int title = fromFile ? 12065 : 12067;
    const int text = fromFile ? 12066 : 12068;
    Form.ShowMessageDialog({.Kind = mkError,
                            .Title = InterfaceText(lsMainForm, title),
                            .Text = InterfaceText(lsMainForm, text).replace("%1", fileOrReferer),
                            .Seconds = 30});
}

void TMainFormLinkLists::OpenListOrLinkFile(const QString& fileName, const QString& countdownText,
                                            bool noListCheck)
{
    bool number = false;
    const int seconds = countdownText.toInt(&number);
    if (number)
        CatchCountdownSeconds = seconds;
    if (fileName.contains(".KVF", Qt::CaseInsensitive))
        return;
    QString path = fileName;
    const bool listName = !noListCheck && fileName.toLower().endsWith(".xml");
    if (listName) {
        for (const QString& folder : {Form.DataFolder() + "lists/", Form.ProgramFolder() + "lists/"})
            if (!QFileInfo::exists(path) && QFileInfo::exists(folder + fileName))
                path = folder + fileName;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || IsCurrentListFile(path))
        return;
    // The content decides: a file with this closing tag is not searched for links, and opens as a
    // list only when its name passed the check above.
    const bool downloadList = file.readAll().contains("</DownloadList>");
    file.close();
    if (!downloadList)
        ParseUrlList(path, QString(), QString(), false);
    else if (listName)
        OpenDownloadList(path);
}

bool TMainFormLinkLists::IsCurrentListFile(const QString& path) const
{
    const TDownloadFileList* list = Form.DownloadList();
    if (!list || list->FileName.isEmpty())
        return false;
    const QFileInfo current(list->FileName), given(path);
    // The canonical paths catch the same file reached through a symbolic link. They are empty for
    // a file that does not exist, so the empty test keeps two missing files from matching.
    return current.absoluteFilePath() == given.absoluteFilePath() ||
           (!current.canonicalFilePath().isEmpty() &&
            current.canonicalFilePath() == given.canonicalFilePath());
}

// The File menu's own opening of a list, with its checks: the old list is written, another process's
// list is refused and the old one stays.
void TMainFormLinkLists::OpenDownloadList(const QString& path)
{
    if (auto* actions = Form.findChild<TListFileActions*>(QString(), Qt::FindDirectChildrenOnly))
        actions->OpenList(QFileInfo(path).absoluteFilePath());
}

void TMainFormLinkLists::AddGroupAction()
{
    if (!Windows)
        return;
    // Set before the generator runs and cleared below, so a cancelled one leaves no kind behind.
    CatchSource = 2;
    if (Windows->RunAddGroupWindow(&Form, URLsListPath()) == 1 && !Exiting)
        AddingURLsAction();
    CatchSource = 0;
}

// The main window's side: its pending link text (dropped or seen on the clipboard) and the folder
// listings the FTP engine hands over.
void TMainForm::ParseUrlListText(const QString& text)
{
    if (LinkListActions)
        LinkListActions->ParseUrlList(QString(), text, QString(), false);
}

void TMainForm::ParseUrlList(const QString& fileName, const QString& pageFolder)
{
    // True marks an FTP listing: LinksRead then deletes the temporary listing file and opens the
    // window with kind 3.
    if (LinkListActions)
        LinkListActions->ParseUrlList(fileName, QString(), pageFolder, true);
}
