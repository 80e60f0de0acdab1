#pragma once

class TOptionsForm;
class QWidget;

// The portal page: what the report of finished downloads leaves out, and the news about popular files.
void BuildPortalPage(TOptionsForm& form, QWidget* sheet);
