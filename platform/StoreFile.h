#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Whole-file access for files that several processes of the user read and write at once (the registry
// hives, the portable INI file). Writers hold an exclusive flock on "<file>.lock" across read, change and
// replace, so no change is lost; the new contents go to a temporary file that is renamed over the old
// one, so a reader never sees a half-written file and needs no lock.
namespace StoreFile {

// The file's contents; an empty array with `exists` false when there is no such file. False when the
// file exists but cannot be read.
bool Read(const QString& path, QByteArray& contents, bool* exists = nullptr);

// Reads the file under the lock, lets `change` edit the contents (it answers false to leave the file as
// it is) and writes the result back owner-only, unless the contents stayed as they were. Answers false when
// the lock, the read or the write fails or `change` declined; the old file is then intact.
bool Update(const QString& path, const std::function<bool(QByteArray& contents)>& change);

// Creates the folder (and its parents) when missing, owner-only when `ownerOnly`.
bool MakeFolder(const QString& folder, bool ownerOnly);

} // namespace StoreFile
