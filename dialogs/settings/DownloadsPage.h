#pragma once

class TOptionsForm;
class QWidget;

// The page of the download folder, its sub-folders and the download engine's limits.
void BuildDownloadsPage(TOptionsForm& form, QWidget* sheet);
