/*
 * Computes a file's MD5 digest on a worker thread, then asks for the expected one and tells
 * whether they agree. Check starts the work and returns; the watcher's finished signal later
 * brings the digest to Compare on the object's own thread. Finished follows the failures and a
 * cancelled question as well as a completed comparison.
 */
#include "mainwindow/actions/MD5Check.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "engine/list/DownloadFileData.h"

namespace {
QString MainFormText(int id)
{
    return InterfaceText(lsMainForm, id);
}
} // namespace

TMD5Check::TMD5Check(QWidget* window, TMessage message, TAsk ask)
    : QObject(window), Window(window), Message(std::move(message)), Ask(std::move(ask))
{
}

// Runs on a worker thread, so it is static and uses no members. Even an empty file has a 32-digit
// digest, so an empty string can only mean a failed read.
QString TMD5Check::FileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool TMD5Check::Matches(const QString& answer, const QString& digest)
{
    // Only the answer is normalised, so the digest must already be lower case: " AB12 " becomes
    // "ab12" before the comparison.
    return answer.trimmed().toLower() == digest;
}

void TMD5Check::Check(const QString& path)
{
    if (!QFile::exists(path)) {
        Message(mkError, InterfaceText(lsGeneralMessages, 13052),
                FormatMessageText(InterfaceText(lsUserMessages, 14211), path));
        emit Finished();
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    // Connected before the future is set, so that a quick result is not missed. With this object
    // as context, the call is dropped if the check is destroyed first.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
        // Deletion waits for the event loop, as the watcher is still emitting and its result is
        // read next.
        watcher->deleteLater();
        Compare(path, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&TMD5Check::FileDigest, path));
}

void TMD5Check::Compare(const QString& path, const QString& digest)
{
    const QString title = MainFormText(12190);
    // The file existed when Check looked but could not be read later; it gets the same message as
    // a missing one.
    if (digest.isEmpty()) {
        Message(mkError, InterfaceText(lsGeneralMessages, 13052),
                FormatMessageText(InterfaceText(lsUserMessages, 14211), path));
        emit Finished();
        return;
    }
    const QString name = QFileInfo(path).fileName();
    const QString prompt =
        FormatMessageText(MainFormText(12191), name, digest) + QStringLiteral("\r\n\r\n") + MainFormText(12192);
    QString answer;
    // The question is a nested event loop: the window may be gone when it returns.
    if (!Ask(title, prompt, answer) || !Window) {
        emit Finished();
        return;
    }
    if (Matches(answer, digest))
        Message(mkInformation, title, MainFormText(12193));
    else
        Message(mkWarning, title, FormatMessageText(MainFormText(12194), name));
    emit Finished();
}
