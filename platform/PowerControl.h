#pragma once

#include <QString>

enum TPowerAction { paPowerOff, paReboot, paSuspend, paHibernate };

// What the program asks of the computer's power: one of the power actions, and keeping the system from
// going to sleep on its own while downloads run. Everything goes through the one installed control, so
// that the test run, which installs a recording one for its whole length, can never act on the machine.
class IPowerControl {
public:
    virtual ~IPowerControl() = default;
    // False when the system could not be asked.
    virtual bool RunPowerAction(TPowerAction action) = 0;
    // Keeps the system awake for about the next `seconds` seconds; asked again before that runs out.
    virtual bool KeepAwake(int seconds) = 0;
};

// Asks systemd: "systemctl <verb>" and "systemd-inhibit" around a sleep, each with an argument list and
// through the shell launcher (platform/Shell.h), so nothing is run through a shell.
class TSystemdPowerControl : public IPowerControl {
public:
    bool RunPowerAction(TPowerAction action) override;
    bool KeepAwake(int seconds) override;
};

// Never null: the systemd control when none is installed.
IPowerControl* PowerControl();
// Null puts the systemd control back.
void SetPowerControl(IPowerControl* control);
