#pragma once

// Size and date of a remote file from what an FTP server says about it: a "213" reply to "SIZE", the
// opening reply of "RETR" ("150 ... (123456 bytes)") or one line of a listing (Unix or DOS form).

#include <QDateTime>
#include <QString>

// Answers the size (0 when none) and sets `date` (invalid when none). `now` is the present moment for Unix
// dates without a year (the current time when invalid).
qint64 ParseRemoteSizeAndDate(const QString& text, const QString& fileName, QDateTime& date,
                              bool fromTransfer, const QDateTime& now = {});

// The form in which an FTP file's server date is stored ("MM/dd/yyyy hh:mm:ss", local time); empty for an
// invalid date.
QString FTPDateText(const QDateTime& date);
// A stored FTP server date: that form, the ISO form that lists of earlier versions hold, or the system's
// short form; invalid when none fits.
QDateTime ParseFTPDateText(const QString& text);
