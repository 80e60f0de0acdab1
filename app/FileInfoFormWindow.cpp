/*
 * Adapts the add-download dialog to the interface the link intake works with. Each window made by
 * the factory owns one dialog, copies the intake's request into the dialog's own form and
 * translates its result. The dialog can disappear earlier, so each method checks for it first.
 */
#include "app/FileInfoFormWindow.h"

#include <QComboBox>
#include <QPointer>

#include "dialogs/download/FileInfoF.h"

namespace {

class TFileInfoFormWindow : public IAddDownloadWindow {
public:
    TFileInfoFormWindow(QWidget* parent, IFileInfoFormHost* host) : Form(new TFileInfoForm(parent, host)) {}
    ~TFileInfoFormWindow() override { delete Form.data(); }

    bool IsVisible() const override { return Form && Form->isVisible(); }
    QString ShownURL() const override { return Form ? Form->URLComboBox->currentText() : QString(); }
    void Focus() override
    {
        if (!Form)
            return;
        Form->raise();
        Form->activateWindow();
        Form->URLComboBox->setFocus();
    }
    void Close() override
    {
        if (Form)
            Form->reject();
    }

    int ShowDownloadInfo(const TAddDownloadRequest& given) override
    {
        if (!Form)
            return 0;
        TDownloadInfoRequest request;
        request.AllowSilentAdd = given.FromLink;
        request.URL = given.URL;
        request.Referer = given.Referer;
        request.FileName = given.FileName;
        request.NonModal = given.NonModal;
        request.CascadeOffset = given.CascadeOffset;
        request.Description = given.Description;
        request.SaveFolder = given.SaveFolder;
        request.PartialFilePath = given.PartialFile;
        request.User = given.User;
        request.Password = given.Password;
        // A window that adds the link without showing itself answers 0 as a cancelled one does; only one
        // that was shown and closed without adding counts as cancelled.
        bool ended = false;
        // The lambda refers to a local variable, so it is disconnected before returning; a
        // non-modal dialog may finish long afterwards.
        const QMetaObject::Connection watch =
            QObject::connect(Form.data(), &QDialog::finished, [&ended] { ended = true; });
        const int result = Form->ShowDownloadInfo(request);
        QObject::disconnect(watch);
        // For a modal request, a dialog that finished with 0 gives 2 (cancelled), a silent add
        // that never finished a dialog stays 0, and 1 stays 1. A non-modal result passes through
        // unchanged.
        return !given.NonModal && ended && result != 1 ? 2 : result;
    }

private:
    QPointer<TFileInfoForm> Form; // the main window may free it first
};

} // namespace

TAddDownloadWindowFactory FileInfoFormWindows(IFileInfoFormHost* host)
{
    // The host is captured as a plain pointer, so it must outlive the factory and the windows made
    // by it.
    return [host](QWidget* parent) -> std::unique_ptr<IAddDownloadWindow> {
        return std::make_unique<TFileInfoFormWindow>(parent, host);
    };
}
