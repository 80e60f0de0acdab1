#pragma once

class TOptionsForm;
class QWidget;

// The plug-ins page: the loaded plug-ins, switched on and off by their check marks, with their
// information, home page and settings.
void BuildPluginsPage(TOptionsForm& form, QWidget* sheet);
