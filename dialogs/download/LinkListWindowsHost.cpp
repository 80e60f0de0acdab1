/*
 * Puts the dialogs for link lists behind the small interfaces the main window works with. The two
 * wrapper classes hold their Qt form through a QPointer, because the form can have a parent widget
 * that deletes it first; their queries then answer with neutral values instead of touching it. The
 * caught-links wrapper builds its form in Execute, so pictures go in before that call and results
 * are read after it. The batch wrapper builds its form at once and keeps it from link to link
 * until the wrapper is destroyed.
 */
#include "dialogs/download/LinkListWindowsHost.h"

#include <QPointer>

#include "core/ProgrammOptions.h"
#include "dialogs/download/AddGroupF.h"
#include "dialogs/download/AllFilterF.h"
#include "dialogs/download/CatchURLsF.h"
#include "dialogs/download/DragForm.h"
#include "dialogs/download/FileInfoF.h"

namespace {

// The filter of a kind of list: 0 a browser's page, 1 an import, 2 a batch, 3 an FTP listing.
TCatchFilter FilterOf(int source)
{
    TCatchFilter filter;
    const TProgrammOptions* options = ProgrammOptions();
    // Without program options the filter keeps the default values of its type.
    if (!options)
        return filter;
    // The order of this array is the numbering of the kinds: source 2 reads UseFilterModeGroup. A
    // number outside 0 to 3 falls back to UseFilterMode instead of reading past the end.
    const int modes[] = {options->UseFilterMode, options->UseFilterModeImp, options->UseFilterModeGroup,
                         options->UseFilterModeFTP};
    filter.Mode = source >= 0 && source <= 3 ? modes[source] : options->UseFilterMode;
    filter.DownloadExtensions = options->DownloadExtensions;
    filter.CDownloadExtensions = options->CDownloadExtensions;
    return filter;
}

class TCatchURLsWindow : public ICatchURLsWindow {
public:
    TCatchURLsWindow(QWidget* parent, std::function<void(const QString&)> ignoreClipboardText,
                     std::function<void()> showHelpContents)
        : Parent(parent), IgnoreClipboardText(std::move(ignoreClipboardText)),
          ShowHelpContents(std::move(showHelpContents))
    {
    }
    // The form may already have gone with its parent; the pointer is then null and the delete does
    // nothing.
    ~TCatchURLsWindow() override { delete Form.data(); }

    void SetPictures(const TCatchURLsPictures& pictures) override { Pictures = pictures; }
    int Execute(int source, const QString& path, int countdownSeconds) override
    {
        Form = new TCatchURLsForm(Parent, FilterOf(source));
        Form->SetPictures(Pictures);
        Form->CountdownSeconds = countdownSeconds;
        Form->IgnoreClipboardText = IgnoreClipboardText;
        Form->ShowHelpContents = ShowHelpContents;
        // The edit dialog works with the program options, so the filter is read afresh from them
        // afterwards. When it ends with 2, or when there are no options, the passed filter stays
        // as it was and the form is told false.
        Form->EditFilter = [this](int kind, TCatchFilter& filter) {
            TProgrammOptions* options = ProgrammOptions();
            if (!options || TAllFilterForm(Form, *options).Execute(kind) == 2)
                return false;
            filter = FilterOf(kind);
            return true;
        };
        const int result = Form->Execute(source, path);
        // The form can be deleted while its own Execute runs, for example together with its
        // parent. That counts as 2, the value a lost batch window gives as well.
        return Form ? result : 2;
    }
    std::vector<TCaughtRow> Rows() const override
    {
        std::vector<TCaughtRow> rows;
        if (Form)
            for (const TCatchURLsForm::TRow& row : Form->Rows())
                rows.push_back({row.Marked, row.Href, row.Comment});
        return rows;
    }
    bool AsMirrors() const override { return Form && Form->AsMirrors(); }
    QString Referer() const override { return Form ? Form->Referer : QString(); }
    QString SaveToFolder() const override { return Form ? Form->SaveToFolder : QString(); }
    bool ConfirmedByTimer() const override { return Form && Form->ConfirmedByTimer; }

private:
    QWidget* Parent;
    std::function<void(const QString&)> IgnoreClipboardText;
    std::function<void()> ShowHelpContents;
    QPointer<TCatchURLsForm> Form;
    TCatchURLsPictures Pictures;
};

// A batch confirmed by the countdown adds without showing the window. The two hosts outlive every
// window, also one whose apply returns after its batch ended.
class TBatchHost : public IFileInfoFormHost {
public:
    explicit TBatchHost(bool unattended) : Unattended(unattended) {}
    bool IsUnattendedBatch() const override { return Unattended; }

private:
    bool Unattended;
};

// The add-download window of one batch.
class TBatchAddWindow : public IBatchAddWindow {
public:
    TBatchAddWindow(QWidget* parent, bool unattended)
    {
        static TBatchHost attendedHost(false), unattendedHost(true);
        Form = new TFileInfoForm(parent, unattended ? &unattendedHost : &attendedHost);
        // Paired with EndBatch in the destructor: one wrapper object spans exactly one batch.
        Form->BeginBatch();
    }
    ~TBatchAddWindow() override
    {
        if (!Form)
            return;
        // The batch is closed before the form is released. The form is not deleted here, since it
        // may still have work to finish; DeleteWhenDone leaves the moment to the form.
        Form->EndBatch();
        Form->DeleteWhenDone();
    }

    int ShowDownloadInfo(const TBatchLink& link) override
    {
        if (!Form)
            return 2;
        TDownloadInfoRequest request;
        request.URL = link.URL;
        request.Referer = link.Referer;
        request.SaveFolder = link.SaveFolder;
        request.Description = link.Description;
        request.Mirrors = link.Mirrors;
        request.ReuseSettings = link.ReuseSettings;
        request.LastOfBatch = link.LastOfBatch;
        return Form->ShowDownloadInfo(request);
    }
    // A window that has gone counts as not applied, so its link is not taken for an added one.
    bool NotApplied() const override { return !Form || Form->NotApplied; }

private:
    QPointer<TFileInfoForm> Form;
};

} // namespace

std::unique_ptr<ICatchURLsWindow>
TLinkListWindowsHost::CreateCatchURLsWindow(QWidget* parent,
                                            std::function<void(const QString&)> ignoreClipboardText)
{
    // ShowHelpContents is copied at this moment; a handler set later does not reach a window
    // created earlier.
    return std::make_unique<TCatchURLsWindow>(parent, std::move(ignoreClipboardText), ShowHelpContents);
}

std::unique_ptr<IBatchAddWindow> TLinkListWindowsHost::CreateBatchAddWindow(QWidget* parent, bool unattended)
{
    return std::make_unique<TBatchAddWindow>(parent, unattended);
}

int TLinkListWindowsHost::RunAddGroupWindow(QWidget* parent, const QString& path)
{
    TAddGroupForm form(parent);
    form.ShowHelpContents = ShowHelpContents;
    // The form lives on the stack and is gone once Execute has returned its result.
    return form.Execute(path);
}

std::unique_ptr<IDropBasket> TLinkListWindowsHost::CreateDropBasket(IDropBasketHost& host)
{
    return std::make_unique<TLinkDragDropForm>(host);
}
