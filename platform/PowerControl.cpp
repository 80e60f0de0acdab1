#include "platform/PowerControl.h"

#include "platform/Shell.h"

namespace {

IPowerControl* CurrentControl = nullptr;

struct TPowerCommand {
    TPowerAction Action;
    const char* Verb;
};

constexpr TPowerCommand PowerCommands[] = {
    {paPowerOff, "poweroff"},
    {paReboot, "reboot"},
    {paSuspend, "suspend"},
    {paHibernate, "hibernate"},
};

} // namespace

bool TSystemdPowerControl::RunPowerAction(TPowerAction action)
{
    for (const TPowerCommand& command : PowerCommands) {
        if (command.Action == action)
            return ShellStartProgram(QStringLiteral("systemctl"), {QString::fromLatin1(command.Verb)});
    }
    return false;
}

bool TSystemdPowerControl::KeepAwake(int seconds)
{
    if (seconds <= 0)
        return false;
    // Only the idle sleep is held off: the user, and the program's own after-done action, may still
    // suspend the computer on purpose. The lock ends with its sleep, also when the program ends first.
    return ShellStartProgram(QStringLiteral("systemd-inhibit"),
                             {QStringLiteral("--what=idle"), QStringLiteral("--who=Kelvane"),
                              QStringLiteral("--why=Downloads are running"), QStringLiteral("--mode=block"),
                              QStringLiteral("sleep"), QString::number(seconds)});
}

IPowerControl* PowerControl()
{
    static TSystemdPowerControl systemd;
    return CurrentControl ? CurrentControl : &systemd;
}

void SetPowerControl(IPowerControl* control)
{
    CurrentControl = control;
}
