#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the import and export window needs of its caller: the transfer itself and the program's end.
class ISettingsTransferHost {
public:
    virtual ~ISettingsTransferHost() = default;
    // The mask is seven "0"/"1" characters; the folder ends in "/". True when every chosen step succeeded.
    virtual bool ExportSettings(const QString& mask, const QString& folder) = 0;
    virtual bool ImportSettings(const QString& mask, const QString& folder) = 0;
    // Why the last export or import failed; empty when unknown.
    virtual QString TransferError() const = 0;
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // Ends the program once an import succeeded, so that the next start reads the imported files.
    virtual void EndAfterImport() = 0;
};

// Runs the import and export window modally; the program block installs it. Answers the modal result.
using TImpExpWindowRunner =
    std::function<int(QWidget* owner, ISettingsTransferHost& host, bool isExport, bool fromOptionsDialog)>;
