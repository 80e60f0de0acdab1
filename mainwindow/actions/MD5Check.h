#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// The MD5 check of a finished file: the digest is computed off the event loop (a file of gigabytes takes
// seconds), then the user is asked for the expected digest and told whether it matches.
class TMD5Check : public QObject {
    Q_OBJECT
public:
    // Shows a message box (icon, title, text) through the main window's message box.
    using TMessage = std::function<void(int icon, const QString& title, const QString& text)>;
    // Asks for the expected digest; false when the user cancelled.
    using TAsk = std::function<bool(const QString& title, const QString& prompt, QString& answer)>;

    TMD5Check(QWidget* window, TMessage message, TAsk ask);

    // Starts the check of the file; a missing file is reported at once.
    void Check(const QString& path);
    // 32 lower-case hexadecimal digits; empty when the file cannot be read.
    static QString FileDigest(const QString& path);
    // The answer as typed compared with the digest: blanks around it and letter case do not count.
    static bool Matches(const QString& answer, const QString& digest);

signals:
    // The check has ended (asked and told, or the file could not be read).
    void Finished();

private:
    QPointer<QWidget> Window;
    TMessage Message;
    TAsk Ask;

    void Compare(const QString& path, const QString& digest);
};
