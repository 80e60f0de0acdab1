#pragma once

class TOptionsForm;
class QWidget;

// The keys page: the letter that forces a download to start and the seven global hot keys.
void BuildHotKeysPage(TOptionsForm& form, QWidget* sheet);
