#include "mainwindow/tray/EventSounds.h"

#include <QTimer>

#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"

namespace {

// Seconds, counted down by the main timer, during which no further sound starts.
constexpr int kQuietSeconds = 2;

} // namespace

TEventSounds::TEventSounds(QObject* owner, int& quietSeconds)
    : QuietSeconds(quietSeconds), Timer(new QTimer(owner))
{
    Timer->setObjectName("SoundTimer");
    Timer->setInterval(500);
    QObject::connect(Timer, &QTimer::timeout, Timer, [this] { SoundTimerTimer(); });
}

// The timer belongs to the window, which outlives this object by a little.
TEventSounds::~TEventSounds()
{
    delete Timer;
}

void TEventSounds::QueueSound(int event)
{
    const TProgrammOptions* options = ProgrammOptions();
    if (!options || !options->UseSounds || event < 0 || event >= 4)
        return;
    PendingSounds[event] = true;
    Timer->start();
}

bool TEventSounds::PlayEventSound(int event)
{
    const TProgrammOptions* options = ProgrammOptions();
    if (!options || !options->UseSounds || event < 0 || event >= 4 || !options->UsePartSounds[event])
        return false;
    const QString* files[] = {&options->SndAddDownload, &options->SndFileCompleted, &options->SndAllDone,
                              &options->SndError};
    PlaySoundFile(*files[event], true);
    QuietSeconds = kQuietSeconds;
    return true;
}

// An error sound, when pending, is the only one considered, played or not; a finished download sounds
// only while the list still watches for all downloads to end (the all-done sound covers the last one).
void TEventSounds::SoundTimerTimer()
{
    if (QuietSeconds > 0)
        return;
    Timer->stop();
    const TDownloadFileList* list = DownloadFileList();
    if (!list)
        return;
    if (PendingSounds[seError])
        PlayEventSound(seError);
    else if (!(PendingSounds[seAllDone] && PlayEventSound(seAllDone)) &&
             !(PendingSounds[seComplete] && list->AnyStarted && PlayEventSound(seComplete)) &&
             PendingSounds[seAdded])
        PlayEventSound(seAdded);
    PendingSounds.fill(false);
}
