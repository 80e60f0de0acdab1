#pragma once

class TOptionsForm;
class QWidget;

// The page of the scheduled start (once, on weekdays or daily) and stop, and of what follows the
// scheduled work.
void BuildSchedulerPage(TOptionsForm& form, QWidget* sheet);
