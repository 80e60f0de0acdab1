#pragma once

class TOptionsForm;
class QWidget;

// The page of description files, renaming, ZIP preview, history look-up and pages with pictures.
void BuildMiscDownloadsPage(TOptionsForm& form, QWidget* sheet);
