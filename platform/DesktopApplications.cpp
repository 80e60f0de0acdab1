/*
 * Finds the installed programs that can open a file and builds the command line for a chosen one.
 * ApplicationsForFile collects the file's MIME type names, reads the .desktop files in the
 * applications folders and keeps the entries whose MimeType list shares a name with them. The Exec
 * value is stored as separate words with its field codes unexpanded, and ApplicationCommand fills
 * in the path later. Because splitting comes before expansion, blanks or quotes in a path cannot
 * move the argument boundaries. Nothing is cached, so each lookup reads the folders again.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace {

// The keys of the "[Desktop Entry]" group; other groups (actions) are skipped.
QHash<QString, QString> ReadEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // An unreadable file yields no keys, and the caller then drops the entry for its lack of a
    // command.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets the flag anew, so the Name or Exec of a later action group
            // cannot overwrite the entry's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inEntry && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The words of an Exec value: blanks separate, double quotes group, and inside quotes a backslash
// escapes the next character.
QStringList SplitExec(const QString& exec)
{
    QStringList words;
    QString word;
    // `started` tells an empty quoted word from no word at all: `a "" b` gives three words, the
    // middle one empty, while repeated blanks give none.
    bool quoted = false, started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            started = true;
        } else if (!quoted && c.isSpace()) {
            if (started)
                words << word;
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    if (started)
        words << word;
    return words;
}

QStringList TypeAndAncestors(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList names = {type.name()};
    // With the ancestors included, a program registered for a general type is also offered for
    // files of the types derived from it.
    names << type.aliases() << type.allAncestors();
    return names;
}

} // namespace

QList<TDesktopApplication> ApplicationsForFile(const QString& path)
{
    const QStringList types = TypeAndAncestors(path);
    QList<TDesktopApplication> found;
    QSet<QString> seen;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            if (seen.contains(name))
                continue;
            // Marked before the entry is judged, so a hidden entry in an earlier folder also masks
            // the entry of the same file name in later folders.
            seen.insert(name);
            const QHash<QString, QString> keys = ReadEntry(dir.filePath(name));
            const QStringList handled =
                keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            const QStringList exec = SplitExec(keys.value(QStringLiteral("Exec")));
            if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") || exec.isEmpty() ||
                std::none_of(handled.begin(), handled.end(),
                             [&](const QString& t) { return types.contains(t); }))
                continue;
            found.append({keys.value(QStringLiteral("Name"), name), dir.filePath(name), exec});
        }
    }
    std::sort(found.begin(), found.end(), [](const TDesktopApplication& a, const TDesktopApplication& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return found;
}

QStringList ApplicationCommand(const TDesktopApplication& application, const QString& path)
{
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList command;
    for (const QString& word : application.Exec) {
        // A field code standing alone is replaced by a whole argument, never by a text a shell would read.
        if (word == QLatin1String("%f") || word == QLatin1String("%F")) {
            command << path;
            continue;
        }
        if (word == QLatin1String("%u") || word == QLatin1String("%U")) {
            command << url;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != QLatin1Char('%') || i + 1 >= word.size()) {
                expanded += word[i];
                continue;
            }
            // The code's letter is consumed here, and one that matches no branch adds nothing.
            // With the path "/a b.txt", "--file=%f" becomes the single argument "--file=/a b.txt".
            const QChar code = word[++i];
            if (code == QLatin1Char('%'))
                expanded += code;
            else if (code == QLatin1Char('f') || code == QLatin1Char('F'))
                expanded += path;
            else if (code == QLatin1Char('u') || code == QLatin1Char('U'))
                expanded += url;
            else if (code == QLatin1Char('c'))
                expanded += application.Name;
            else if (code == QLatin1Char('k'))
                expanded += application.Entry;
        }
        // A word made only of a dropped code, such as "%i", disappears instead of reaching the
        // program as an empty argument.
        if (!expanded.isEmpty())
            command << expanded;
    }
    return command;
}
