#include "platform/FileAssociation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

#include "platform/Autostart.h"

QString FileTypeEntryPath(const QString& entryName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/" +
           entryName;
}

bool WriteFileTypeEntry(const TFileTypeClaim& claim)
{
    const QString path = FileTypeEntryPath(claim.EntryName);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The program and its arguments are quoted so that none is split or read as a field code; "%f" is
    // the one field code, where the desktop puts the file.
    QStringList exec{DesktopExecArgument(claim.Program)};
    for (const QString& argument : claim.Arguments)
        exec << DesktopExecArgument(argument);
    exec << QStringLiteral("%f");
    QString title = claim.Title;
    title.replace('\n', ' ');
    const QString entry = "[Desktop Entry]\nType=Application\nName=" + title + "\nExec=" + exec.join(' ') +
                          "\nMimeType=" + claim.MimeType + ";\nNoDisplay=true\nTerminal=false\n";
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entry.toUtf8()) >= 0 && file.commit();
}

TFileTypeOwnerCheck::TFileTypeOwnerCheck(TFileTypeClaim claim, QObject* parent)
    : QObject(parent), Claim(std::move(claim))
{
}

TFileTypeOwnerCheck::~TFileTypeOwnerCheck()
{
    // A step still running when the asker goes away is cut short rather than left behind, and its end
    // reaches nobody.
    Done = nullptr;
    if (Process && Process->state() != QProcess::NotRunning) {
        Process->disconnect(this);
        Process->kill();
        Process->waitForFinished(1000);
    }
}

void TFileTypeOwnerCheck::Start(std::function<void(bool)> done)
{
    if (Started)
        return;
    Started = true;
    Done = std::move(done);
    RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), Claim.MimeType},
               [this](bool ok, const QString& out) { OnDefault(ok, out); });
}

void TFileTypeOwnerCheck::OnDefault(bool ok, const QString& current)
{
    if (!ok)
        return Answer(false);
    if (!current.isEmpty()) {
        // Our own entry is written again, so that it follows the program file when that has moved.
        if (current == Claim.EntryName)
            WriteFileTypeEntry(Claim);
        return Answer(current != Claim.EntryName);
    }
    if (!WriteFileTypeEntry(Claim))
        return Answer(false);
    RunXdgMime({QStringLiteral("default"), Claim.EntryName, Claim.MimeType},
               [this](bool, const QString&) { Answer(false); });
}

void TFileTypeOwnerCheck::Answer(bool ownedByOther)
{
    auto done = std::move(Done);
    Done = nullptr;
    if (done)
        done(ownedByOther);
}

// One step: xdg-mime with an argument list; `next` learns whether it ended normally with status 0 and
// its first output line.
void TFileTypeOwnerCheck::RunXdgMime(const QStringList& arguments,
                                     std::function<void(bool, const QString&)> next)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return next(false, QString());
    if (Process)
        Process->deleteLater();
    Process = new QProcess(this);
    Process->setProcessChannelMode(QProcess::SeparateChannels);
    Process->setStandardInputFile(QProcess::nullDevice());
    auto* process = Process;
    auto finish = std::make_shared<std::function<void(bool)>>([process, next](bool ok) {
        const QString out = QString::fromLocal8Bit(process->readAllStandardOutput()).section('\n', 0, 0);
        next(ok, out.trimmed());
    });
    connect(process, &QProcess::finished, this, [finish](int code, QProcess::ExitStatus status) {
        if (auto f = std::exchange(*finish, nullptr))
            f(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (auto f = std::exchange(*finish, nullptr))
            f(false);
    });
    QTimer::singleShot(StepTimeoutMs, process, [process, finish] {
        if (auto f = std::exchange(*finish, nullptr)) {
            process->kill();
            f(false);
        }
    });
    process->start(program, arguments);
}
