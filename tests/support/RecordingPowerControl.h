#pragma once

#include <QList>
#include <functional>

#include "platform/PowerControl.h"

// Records the power actions and keep-awake requests instead of carrying them out; installed for its
// lifetime, and the control it replaced comes back afterwards. Every test executable installs one for its
// whole run (TestMain.cpp), so no test can power off, suspend or hibernate the machine.
class TRecordingPowerControl : public IPowerControl {
public:
    TRecordingPowerControl() : Previous(PowerControl()) { SetPowerControl(this); }
    ~TRecordingPowerControl() override { SetPowerControl(Previous); }
    TRecordingPowerControl(const TRecordingPowerControl&) = delete;
    TRecordingPowerControl& operator=(const TRecordingPowerControl&) = delete;

    bool RunPowerAction(TPowerAction action) override
    {
        Actions << action;
        if (OnAction)
            OnAction(action);
        return true;
    }
    bool KeepAwake(int seconds) override
    {
        AwakeRequests << seconds;
        return true;
    }

    QList<TPowerAction> Actions;
    QList<int> AwakeRequests;
    // Runs at the moment of the action, so a test can look at what was saved before it.
    std::function<void(TPowerAction)> OnAction;

private:
    IPowerControl* Previous;
};
