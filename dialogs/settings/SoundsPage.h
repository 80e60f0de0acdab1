#pragma once

class TOptionsForm;
class QWidget;

// The sounds page: whether the event sounds play, and each event's file.
void BuildSoundsPage(TOptionsForm& form, QWidget* sheet);
