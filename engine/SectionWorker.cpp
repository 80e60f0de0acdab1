/*
 * Common base work of a section's transfer: it asks the speed limiter before reading, passes
 * received data to the owning download and forwards log lines. Owner and limiter are borrowed and
 * may be null.
 */
#include "engine/SectionWorker.h"

#include "engine/DownloadFile.h"
#include "engine/SpeedLimit.h"

#include <QAbstractSocket>

// An explicit limiter wins, then the owner's, then the global one.
TSectionWorker::TSectionWorker(TDownloadFile* owner, int slot, int logId, TSpeedLimit* limiter)
    : Owner(owner), Slot(slot), LogId(logId), Limiter(limiter ? limiter
                                                      : owner ? owner->GetSpeedLimit()
                                                              : SpeedLimit())
{
}

TSectionWorker::~TSectionWorker()
{
    // Takes the worker off the limiter, which would otherwise be left with a dangling pointer.
    if (Limiter)
        Limiter->Remove(this);
}

void TSectionWorker::BoundReadBuffer(QAbstractSocket* socket)
{
    if (socket)
        socket->setReadBufferSize(SocketReadBufferBytes);
}

bool TSectionWorker::ThrottleRead()
{
    if (!Limiter)
        return false;
    Held = Limiter->Throttle(this, WorkerKind());
    return Held;
}

void TSectionWorker::LeaveLimiter()
{
    if (Limiter)
        Limiter->Remove(this);
}

bool TSectionWorker::DeliverData(const QByteArray& data, int status)
{
    // Recorded even when no owner or section takes the data.
    DataSeen = DataSeen || !data.isEmpty();
    return Owner && SectionIndex >= 0 && Owner->ReceiveSectionData(SectionIndex, data, status);
}

void TSectionWorker::AddLogLine(int kind, const QString& text)
{
    if (Owner)
        Owner->AddLogLine(LogId, kind, text);
}
