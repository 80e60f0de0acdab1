#pragma once

class TOptionsForm;
class QWidget;

// The other page: the download history, and exporting, importing or resetting all settings.
void BuildOtherPage(TOptionsForm& form, QWidget* sheet);
