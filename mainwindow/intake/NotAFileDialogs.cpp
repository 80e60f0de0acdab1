/*
 * Keeps weak pointers to the open questions: a dialog that is destroyed frees its slot by itself,
 * even without Unregister.
 */
#include "mainwindow/intake/NotAFileDialogs.h"

#include "core/URL.h"
#include "mainwindow/tray/MessageF.h"

bool TNotAFileDialogs::Register(TMessageForm* dialog)
{
    for (QPointer<TMessageForm>& slot : Slots)
        if (!slot) {
            slot = dialog;
            return true;
        }
    return false;
}

void TNotAFileDialogs::Unregister(TMessageForm* dialog)
{
    for (QPointer<TMessageForm>& slot : Slots)
        if (slot == dialog)
            slot = nullptr;
}

bool TNotAFileDialogs::PassUrl(const QString& url)
{
    const TURL offered(url);
    if (!offered.Valid)
        return false;
    for (const QPointer<TMessageForm>& slot : Slots) {
        // File names are compared as TURL parses them; a hidden dialog is passed over, and the
        // search goes on to the next slot.
        if (!slot || !slot->isVisible() || TURL(slot->CurrentLink()).FileName != offered.FileName)
            continue;
        slot->ReplaceLink(url);
        return true;
    }
    return false;
}
