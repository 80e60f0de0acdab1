#pragma once

#include <QString>

// The folder that holds the program's sockets and lock files: "kelvane/" inside the user's runtime folder
// ($XDG_RUNTIME_DIR, else the one Qt makes for the user), with a trailing "/". It is created owner-only
// and its mode is put back to owner-only when found otherwise; empty when it cannot be made or belongs
// to another user, so nothing of ours ever lands in a folder others can write to.
QString KelvaneRuntimeFolder();
