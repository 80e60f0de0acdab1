#pragma once

#include <QString>

class T3RKRegistry;
class TLinkIntake;
class TMainActionList;
struct TMessageDialog;

// What the program-level commands need of the main window.
class IProgramActionsHost {
public:
    virtual ~IProgramActionsHost() = default;
    virtual T3RKRegistry* Registry() const = 0;
    // Seconds since the program started, raised by each tick of the main timer.
    virtual int TimerSeconds() const = 0;
    virtual TLinkIntake* LinkIntake() const = 0;
    virtual bool IsOptionsDialogOpen() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // The about window, modal over the main window.
    virtual void OpenAboutWindow() = 0;
    // The window is on the screen and not minimised.
    virtual bool IsWindowShown() const = 0;
    // Shows the window, or puts it into the tray (minimised where there is none).
    virtual void ShowMinimizeAction() = 0;
};

// The main window's program-level commands: a new download, the help contents, the home page, the
// e-mail to the developers, and showing or hiding the window.
void RegisterProgramActions(IProgramActionsHost& form, TMainActionList& actions);
