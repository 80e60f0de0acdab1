#pragma once

class TMainActionList;
class TMainForm;

// The main window's program-level commands: a new download, the help contents, the home page, the
// e-mail to the developers, and showing or hiding the window.
void RegisterProgramActions(TMainForm& form, TMainActionList& actions);
