// The program's help file, opened by the Help menu and by F1 in the windows.
#include <QFileInfo>
#include <QRegularExpression>

#include "mainwindow/MainF.h"
#include "platform/Shell.h"

// A topic is the help file's name, "::/" and its page; a bare page means the program's own help file.
// The desktop's opener takes no page, so the file opens at its start. Topics may come with a notice from
// outside: only a bare ".chm" name in the program folder is ever opened.
void TMainForm::ShowHelpTopic(const QString& topic)
{
    QString file = topic.section(QStringLiteral("::/"), 0, 0);
    if (file.isEmpty())
        file = QString::fromLatin1(HelpFileName);
    static const QRegularExpression bareName(QStringLiteral("^[^/\\\\]+\\.chm$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!bareName.match(file).hasMatch() || file.startsWith('.'))
        return;
    const QString path = FolderPaths.Program + file;
    if (QFileInfo(path).isFile())
        ShellOpenDocument(path);
}
