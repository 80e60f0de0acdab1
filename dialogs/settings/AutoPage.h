#pragma once

class TOptionsForm;
class QWidget;

// The page of what happens when all downloads are done, the update check, start-up and reconnecting.
void BuildAutoPage(TOptionsForm& form, QWidget* sheet);
