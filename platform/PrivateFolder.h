#pragma once

#include <QString>

// The folder as a place for the program's own files, with a trailing "/": created owner-only (0700) when
// missing, its parents as usual. An existing folder is taken only when it is a real folder (no link) of
// this user that nobody else may enter; its mode is never changed, since it may not be ours to change.
// Empty when the folder cannot be made or fails these checks.
QString OwnPrivateFolder(const QString& folder);

// The program's per-user folder inside the system temp folder ("kelvane-<uid>/"), or, when another user
// holds that name, a fresh owner-only folder made for this process. Empty only when neither can be made.
QString PrivateTempFolder();
