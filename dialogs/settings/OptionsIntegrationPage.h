#pragma once

class TOptionsForm;
class QWidget;

// The browser integration page: catching links in the browsers, the browsers' plug-in copies, the
// clipboard monitor, the extensions that are caught and the sites that never are.
void BuildIntegrationPage(TOptionsForm& form, QWidget* sheet);

// The browser's download-manager hook: every download of the browser goes to the program's download
// manager while it is set.
void RegisterIEDownloadManager();
void UnregisterIEDownloadManager();
