#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString AutostartEntryPath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" + name +
           ".desktop";
}

// Inside double quotes the Exec key reserves '"', '`', '$' and '\' (each escaped by a backslash); '%' starts
// a field code everywhere and is doubled. The whole key is then a string value, whose own escape doubles
// every backslash again.
QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        needsQuotes = needsQuotes || reserved.contains(c);
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? QStringLiteral("%%") : QString(c);
    }
    if (needsQuotes)
        quoted = '"' + quoted + '"';
    return quoted.replace('\\', QStringLiteral("\\\\"));
}

bool SetAutostartEntry(bool on, const QString& name, const QString& title, const QString& program,
                       const QStringList& arguments)
{
    const QString path = AutostartEntryPath(name);
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QStringList exec{DesktopExecArgument(program)};
    for (const QString& argument : arguments)
        exec << DesktopExecArgument(argument);
    QString oneLineTitle = title;
    oneLineTitle.replace('\n', ' ');
    const QString entry = "[Desktop Entry]\nType=Application\nName=" + oneLineTitle +
                          "\nExec=" + exec.join(' ') + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entry.toUtf8()) >= 0 && file.commit();
}
