// The link intake's side of the clipboard monitor.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "mainwindow/intake/ClipMon.h"
#include "mainwindow/intake/LinkIntake.h"

// Sorts one clipboard text: a wanted link goes through the same store value and message as a link
// from outside, the rest to the host's parser.
void TLinkIntake::ClipboardChanged(const QString& clipboardText)
{
    TProgrammOptions* options = Host.Options();
    T3RKRegistry* store = Host.SettingsStore();
    if (!options || !store || Host.SharedAddWindowShows(clipboardText))
        return;
    const QString text = clipboardText.trimmed();
    // Stops a link just handled, or one the program copied itself, from being caught again.
    if (text.isEmpty() || text == LastClipboardURL)
        return;
    QString link = text, rest;
    StripDownloadExtension(link, rest);
    const TURL url(link);
    QString inner;
    // A text without its scheme is no link, even where the parser would put one in front.
    if (url.Valid && ShouldCatchURL(link, options->DownloadExtensions, false, QString(), &inner) &&
        text.toLower().contains(url.Protocol)) {
        LastClipboardURL = inner.isEmpty() ? link : inner;
        if (Host.ReuseSiteExplorerForUrl(LastClipboardURL))
            return;
        // Value and flag must both be set before the message: SendMessage returns only after
        // TakeAddingUrl has read them, and the flag keeps the window non-modal.
        store->WriteSetting("AddingURL", LastClipboardURL, Host.PublishHandleInRegistry());
        FromClipboard = true;
        SendMessage(Handle(), AddUrlMessage, 0, 0);
        return;
    }
    Host.SetClipboardText("3" + text);
    // Only a valid link is remembered, so ordinary text copied again is passed on again.
    if (url.Valid)
        LastClipboardURL = link;
}

void TLinkIntake::SetClipboardMonitoring(bool on)
{
    // The monitor is made on first use; switching off before that creates nothing, and later calls
    // only toggle it.
    if (!ClipboardMonitor) {
        if (!on)
            return;
        ClipboardMonitor = std::make_unique<TClipboardMonitor>();
        ClipboardMonitor->OnChange = [this](TClipboardMonitor&) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
            if (data && data->hasText())
                ClipboardChanged(data->text());
        };
    }
    ClipboardMonitor->SetEnabled(on);
}
