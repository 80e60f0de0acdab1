/*
 * Finds the large and small pictures that stand for a file's type. An existing .ICO file is asked
 * for its own image; other files go through the registered DefaultIcon location or, when none is
 * registered, the MIME database and icon theme. Whatever yields a null icon drops to the generic
 * fallback, so a null QIcon is the signal for "not found" between the helpers. The chosen icon is
 * then rendered once per size.
 */
#include "core/FileTypeIcons.h"

#include "platform/Registry.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>

namespace {

// Generic pictures by extension, for types without a picture of their own.
const struct {
    // Upper case, separated by single spaces: the lookup splits on the space and compares whole
    // entries.
    const char* extensions;
    const char* iconName;
} kFallbackIcons[] = {
    {".DOC", "x-office-document"},
    {".EXE .COM", "application-x-executable"},
    {".HLP", "help-contents"},
    {".INI .INF", "text-x-generic"},
    {".TXT", "text-x-generic"},
    {".BAT", "text-x-script"},
    {".DLL .SYS .VBX .OCX .VXD", "application-x-sharedlib"},
    {".FON .TTF .FOT", "font-x-generic"},
};

QIcon IconFromImageFile(const QString& fileName, int index)
{
    QImageReader reader(fileName);
    // Index 0 is read without a jump, because image formats holding a single picture refuse
    // jumpToImage. A negative index gives a null icon.
    if (index < 0 || (index > 0 && !reader.jumpToImage(index)))
        return QIcon();
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// A registration of the user's or the machine's classes: ".ext" names the type, whose DefaultIcon
// value is "picture file,index".
QString RegisteredIconLocation(const QString& extension)
{
    // The user's classes win over the machine's. Type and DefaultIcon must both be found under the
    // same root, otherwise the next root is tried.
    for (const TRootKey root : {TRootKey::HKEY_CURRENT_USER, TRootKey::HKEY_LOCAL_MACHINE}) {
        TRegistry registry(root);
        if (!registry.OpenKeyReadOnly("\\Software\\Classes\\" + extension))
            continue;
        const QString type = registry.ReadString("");
        if (type.isEmpty() || !registry.OpenKeyReadOnly("\\Software\\Classes\\" + type + "\\DefaultIcon"))
            continue;
        const QString location = registry.ReadString("");
        if (!location.isEmpty())
            return location;
    }
    return QString();
}

QIcon IconFromLocation(const QString& location)
{
    // The last comma separates the index, so "a,b.ico,2" gives file "a,b.ico" and index 2. Without
    // a comma the first picture is taken.
    const qsizetype comma = location.lastIndexOf(',');
    const QString file = comma < 0 ? location : location.left(comma);
    bool numeric = true;
    const int index = comma < 0 ? 0 : location.mid(comma + 1).trimmed().toInt(&numeric);
    // A location whose index is not a number names no picture; the generic one stands in.
    return numeric ? IconFromImageFile(file, index) : QIcon();
}

QIcon IconFromMimeDatabase(const QString& fileName)
{
    static const QMimeDatabase database;
    // Matches by name alone, so the file need not exist and its contents are not read.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QIcon();
    QIcon icon = QIcon::fromTheme(type.iconName());
    return icon.isNull() ? QIcon::fromTheme(type.genericIconName()) : icon;
}

QIcon FallbackIcon(const QString& extension)
{
    QIcon icon = QIcon::fromTheme(FallbackFileTypeIconName(extension));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

QIcon FileTypeIcon(const QString& fileName, const QString& extension)
{
    if (extension == ".ICO" && QFileInfo::exists(fileName)) {
        const QIcon own = IconFromImageFile(fileName, 0);
        if (!own.isNull())
            return own;
        // An unreadable .ICO skips the registry and MIME lookups.
        return FallbackIcon(extension);
    }
    const QString location = RegisteredIconLocation(extension.toLower());
    // A registered location that fails to load goes straight to the fallback, not to the MIME
    // database.
    QIcon icon = location.isEmpty() ? IconFromMimeDatabase(fileName) : IconFromLocation(location);
    return icon.isNull() ? FallbackIcon(extension) : icon;
}

// List views lay out their rows by the picture size, so a smaller picture is scaled up to it.
QPixmap PixmapOfSize(const QIcon& icon, int size)
{
    const QPixmap pixmap = icon.pixmap(size, size);
    if (pixmap.isNull() || (pixmap.width() == size && pixmap.height() == size))
        return pixmap;
    // The aspect ratio is kept, so for size 32 a 16x8 picture becomes 32x16, not a full square.
    return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QString FallbackFileTypeIconName(const QString& extension)
{
    const QString upper = extension.toUpper();
    // ".com" becomes ".COM" and matches the second entry, while ".CO" matches nothing.
    for (const auto& entry : kFallbackIcons)
        if (QString(entry.extensions).split(' ').contains(upper))
            return entry.iconName;
    return "unknown";
}

bool GetFileTypeIcons(const QString& fileName, QPixmap* largeIcon, QPixmap* smallIcon)
{
    const QString suffix = QFileInfo(fileName).suffix();
    // Only the last suffix counts: "a.tar.gz" gives ".GZ".
    const QString extension = suffix.isEmpty() ? QString() : "." + suffix.toUpper();
    const QIcon icon = FileTypeIcon(fileName, extension);
    const QPixmap large = PixmapOfSize(icon, kLargeFileIconSize);
    const QPixmap small = PixmapOfSize(icon, kSmallFileIconSize);
    const bool found = !large.isNull() || !small.isNull();
    // Either pointer may be null. On failure the targets are cleared rather than left with their
    // former picture.
    if (largeIcon)
        *largeIcon = found ? large : QPixmap();
    if (smallIcon)
        *smallIcon = found ? small : QPixmap();
    return found;
}
