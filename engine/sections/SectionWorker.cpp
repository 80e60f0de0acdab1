#include "engine/sections/SectionWorker.h"

#include "engine/sections/DownloadFile.h"
#include "engine/sections/SpeedLimit.h"

#include <QAbstractSocket>

TSectionWorker::TSectionWorker(TDownloadFile* owner, int slot, int logId, TSpeedLimit* limiter)
    : Owner(owner), Slot(slot), LogId(logId), Limiter(limiter ? limiter
                                                      : owner ? owner->GetSpeedLimit()
                                                              : SpeedLimit())
{
}

TSectionWorker::~TSectionWorker()
{
    if (Limiter)
        Limiter->Remove(this);
}

void TSectionWorker::BoundReadBuffer(QAbstractSocket* socket)
{
    if (socket)
        socket->setReadBufferSize(SocketReadBufferBytes);
}

void TSectionWorker::BoundReceiveBuffer(QAbstractSocket* socket, TSpeedLimit* limiter)
{
    const qint64 bytes = limiter && socket ? limiter->ReceiveBufferBytes() : 0;
    if (bytes <= 0)
        return;
    socket->setReadBufferSize(limiter->ReadBufferBytes());
    const auto setKernelBuffer = [socket, bytes] {
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(bytes));
    };
    if (socket->state() == QAbstractSocket::ConnectedState) {
        setKernelBuffer();
        return;
    }
    // Qt makes the system's socket only while connecting, and drops options set before. Binding first
    // would make it early but dual-stack, so that peers show as "::ffff:" addresses. Set once connected,
    // the bound still shrinks the window the connection offers before the worker can be held.
    QObject::connect(socket, &QAbstractSocket::connected, socket, setKernelBuffer, Qt::SingleShotConnection);
}

bool TSectionWorker::ThrottleRead()
{
    if (!Limiter)
        return false;
    Held = Limiter->Throttle(this, WorkerKind());
    return Held;
}

bool TSectionWorker::HoldForPartFile()
{
    FileHeld = Owner && Owner->PartFileHoldsReads();
    return FileHeld;
}

TSpeedLimit* TSectionWorker::SpeedLimiter() const
{
    return Limiter;
}

void TSectionWorker::LeaveLimiter()
{
    if (Limiter)
        Limiter->Remove(this);
}

bool TSectionWorker::DeliverData(const QByteArray& data, int status)
{
    DataSeen = DataSeen || !data.isEmpty();
    return Owner && SectionIndex >= 0 && Owner->ReceiveSectionData(SectionIndex, data, status);
}

void TSectionWorker::AddLogLine(TLogKind kind, const QString& text)
{
    if (Owner)
        Owner->AddLogLine(LogId, kind, text);
}
