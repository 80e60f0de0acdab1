#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

// Opens a file with its associated program; with arguments, `file` is a program started with them (never
// through a shell). "explorer" with an argument "/e,/select,<path>" shows that path in the file manager.
bool ShellOpenFile(QWidget* window, const QString& file, const QStringList& parameters = {});
// Starts playing the sound file without waiting, when enabled and the file exists.
void PlaySoundFile(const QString& file, bool enabled);

// Trims every line, cuts a "//" comment off its end and drops empty lines and lines beginning with "//".
void StripComments(QStringList& lines);
// Splits "key[index]=value" or "key=value" (index -1); false without "=", with nothing before it or with a
// non-numeric index.
bool SplitIndexedKeyValue(const QString& line, QString& key, QString& value, int& index);

// Combo-box histories: "<folder><boxName>.hnt", one entry a line, newest first, no duplicates (case-blind).
void AddRecentEntry(const QString& folder, const QString& boxName, const QString& entry, int cap);
void LoadRecentEntries(const QString& folder, const QString& boxName, QStringList& target,
                       bool existingFoldersOnly);
void ClearRecentEntries(const QString& folder, const QString& boxName);

// Power and dial-up.
void ShutDownWindows();
void ExitWindowsWithPrivilege(bool powerOff);
void SuspendOrHibernate(bool suspend);
bool EnablePrivilege(const QString& privilegeName, bool enable);
// Dial-up through the system's dial-up service (platform/RasApi.h); where there is none, the features
// stay off.
bool IsRasAvailable();
bool HangUpDialUpConnections(const QString& entryName);
bool FindRasConnection(quintptr& connection, const QString& entryName);
bool IsInternetConnected();
void NudgeMousePointer();

// A duration given in days: "hh:mm:ss" below one day, else total hours (not limited to 24), ":mm:ss".
QString DurationToText(double days);
// Replaces the first "%1" of the template by value1, also when it is empty, and the first "%2".."%4" only by
// non-empty values. Markers are looked up in the template only, never inside an inserted value.
QString FormatMessageText(const QString& templ, const QString& value1 = {}, const QString& value2 = {},
                          const QString& value3 = {}, const QString& value4 = {});
// 1234567 -> "1 234 567".
QString FormatWithThousands(qint64 value);
// 1..12 for "Jan".."Dec" in any case, else 0.
int MonthNumber(const QString& text);

// The special folder with a trailing "/", created when missing; empty on failure (numbers: TSpecialFolder).
QString GetSpecialFolder(int folder);
// IncludeBackslash(folder) followed by the current date and time in `dateFormat` (letters y, m, d, h, n
// for minutes, s; "m" after an "h" means minutes).
QString DatedPath(const QString& folder, const QString& dateFormat);
// Trims, reduces doubled "/" until the first one left is a leading "//" (a network share), and appends "/"
// when missing; "" stays "".
QString IncludeBackslash(const QString& path);
// A file name that does not exist yet: name, else name[1].ext, name[2].ext ... (continuing a "[n]").
QString MakeUniqueFileName(const QString& fileName);
// Removes "\", "/", ":", "*", "?", '"', "<", ">", "|" and control characters from the name part (after the
// last "/"); the folder part is kept. A name that ends up "", "." or ".." becomes "_"; a path without a
// name part ("" or a folder ending in "/") is answered unchanged. A name too long for the file system (in
// UTF-8 bytes, with room for the part file's suffix and a clash number) is shortened keeping its extension.
QString RemoveInvalidFileNameChars(const QString& path);
// The same for a bare name from outside (a title, a server's name): the whole text is the name, so a "/"
// in it can never lead out of the folder it is put into. "" stays "" so that callers can still test it.
QString CleanFileName(const QString& name);
// Fills the list with folder + name of every ordinary file matching "*" + mask in the folder, sorted;
// false when none matched.
bool ListFiles(QStringList& list, const QString& folder, const QString& mask);
void SetFileDateTime(const QString& file, const QDateTime& localTime);
bool DeleteToRecycleBin(const QString& file);

// Replaces old by new until no occurrence is left (an occurrence a replacement creates is replaced too),
// in time linear in the text. When new contains old, which would never end, every occurrence of the
// original text is replaced once. An empty text or old changes nothing.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);
QString ReplaceEvery(const QString& text, const QString& oldText, const QString& newText);
QString ReplaceFirst(const QString& text, const QString& oldText, const QString& newText);

// Proxies: "http=a:8080;ftp=b:21" or "host[:port]"; a missing or bad port is 3128.
void ParseProxyServerList(const QString& list, const QString& protocol, QString& host, int& port);
// The system proxy for "http", "https" or "ftp" from the environment (http_proxy, ..., no_proxy); true
// when a host and a port above 0 were found.
bool GetIEProxySettings(const QString& protocol, QString& host, int& port, QString& user, QString& password,
                        QString& bypassList);

// The OEM code page of "descript.ion" files (CP866).
QByteArray ConvertToOem(const QString& text);
QString ConvertFromOem(const QByteArray& text);
// True for UTF-8 Cyrillic text (D0 followed by one of BE, 90, B8, 9F, B5) or the escape "%D0".
bool IsUtf8CyrillicText(const QByteArray& text);

// The process's user and domain; always true.
bool GetUserAndDomain(QString& user, QString& domain);
// The computer's name, at most 15 characters.
QString GetComputerNameText();
