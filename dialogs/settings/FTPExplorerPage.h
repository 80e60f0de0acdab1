#pragma once

class TOptionsForm;
class QWidget;

// The FTP explorer page: its retries and whether its site list is emptied when it closes.
void BuildFTPExplorerPage(TOptionsForm& form, QWidget* sheet);
