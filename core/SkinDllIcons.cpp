#include "core/SkinDllIcons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr char GroupIconType[] = "14";

// Runs wrestool with `arguments` (no shell); each file it writes is cut off at `fileCap` bytes, which
// ends it with a failure. The standard output is the answer, empty on any failure.
bool RunWrestool(const QString& program, const QStringList& arguments, qint64 fileCap, int timeLimitMs,
                 QByteArray& output)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([fileCap] {
        const rlimit limit{rlim_t(fileCap), rlim_t(fileCap)};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start();
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QStringList TSkinDllIcons::ListGroupIcons(const QString& dllPath)
{
    QByteArray listing;
    const QString program = QStandardPaths::findExecutable("wrestool");
    if (!RunWrestool(program, {"-l", "-t", GroupIconType, dllPath}, 0, TimeLimitMs, listing))
        return {};
    // One line per group icon, in the library's order: "--type=14 --name=NAME --language=...".
    static const QRegularExpression name("--name=(\\S+)");
    QStringList names;
    for (const QByteArray& line : listing.split('\n')) {
        const QRegularExpressionMatch m = name.match(QString::fromLatin1(line));
        if (m.hasMatch() && !names.contains(m.captured(1)))
            names << m.captured(1);
    }
    return names;
}

bool TSkinDllIcons::Extract(const QString& dllPath, const QString& folder, qint64 fileCap)
{
    QByteArray ignored;
    return RunWrestool(QStandardPaths::findExecutable("wrestool"),
                       {"-x", "-t", GroupIconType, "-o", folder + "/", dllPath}, fileCap, TimeLimitMs,
                       ignored);
}

bool TSkinDllIcons::Read(const QString& dllPath)
{
    Icons.clear();
    Error.clear();
    const QFileInfo info(dllPath);
    if (QStandardPaths::findExecutable("wrestool").isEmpty())
        Error = "wrestool (icoutils) is not installed";
    else if (!info.isFile())
        Error = "no such file";
    else if (info.size() > MaxLibrarySize)
        Error = "the library is larger than " + QString::number(MaxLibrarySize >> 20) + " MiB";
    if (!Error.isEmpty())
        return false;
    const QString library = info.absoluteFilePath();
    const QStringList names = ListGroupIcons(library);
    if (names.isEmpty() || names.size() > MaxIcons) {
        Error = names.isEmpty() ? "the library holds no icons" : "the library holds too many icons";
        return false;
    }
    // Several group icons may share one large picture: the cap on each file keeps their sum in bounds.
    QTemporaryDir folder;
    if (!folder.isValid() || !Extract(library, folder.path(), MaxExtractedSize / names.size())) {
        Error = "the icons could not be extracted";
        return false;
    }
    const QString prefix = folder.path() + "/" + info.fileName() + "_" + GroupIconType + "_";
    for (const QString& name : names) {
        QFile file(prefix + name + ".ico");
        // A name wrestool wrote under another form is missing here; the icons keep their places.
        Icons << (file.open(QIODevice::ReadOnly) ? file.read(MaxExtractedSize) : QByteArray());
    }
    return true;
}

QImage TSkinDllIcons::Picture(int index, int side) const
{
    if (index < 0 || index >= Icons.size() || side <= 0)
        return {};
    QByteArray bytes = Icons[index];
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage best;
    for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const auto distance = [side](const QImage& im) {
            return im.width() >= side ? im.width() - side : 2 * (side - im.width());
        };
        if (best.isNull() || distance(image) < distance(best))
            best = image;
    }
    if (best.isNull())
        return {};
    return best.convertToFormat(QImage::Format_ARGB32)
        .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
