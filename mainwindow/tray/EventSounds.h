#pragma once

#include <array>

class QObject;
class QTimer;

// The main window's event sounds: an event only marks its sound as pending; a 500 ms timer then plays at
// most one of the pending sounds (the most important) and forgets the others, so that a burst of events
// makes one sound. After a sound two seconds pass, counted down by the main timer, before the next.
class TEventSounds {
public:
    enum TEvent { seAdded = 0, seComplete = 1, seAllDone = 2, seError = 3 };

    // `quietSeconds`: the main window's count-down after a sound, which its timer lowers each second.
    TEventSounds(QObject* owner, int& quietSeconds);
    ~TEventSounds();

    void QueueSound(int event);
    // Plays the event's sound file when sounds and this event's sound are on; false otherwise.
    bool PlayEventSound(int event);
    void SoundTimerTimer();
    bool Pending(int event) const { return event >= 0 && event < 4 && PendingSounds[event]; }
    QTimer* SoundTimer() const { return Timer; }

private:
    int& QuietSeconds;
    QTimer* Timer;
    std::array<bool, 4> PendingSounds{};
};
