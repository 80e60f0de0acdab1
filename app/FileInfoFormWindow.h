#pragma once

#include "mainwindow/AddDownloadWindow.h"

class IFileInfoFormHost;

// The link intake's add-download windows are the real add-download window of the dialogs.
TAddDownloadWindowFactory FileInfoFormWindows(IFileInfoFormHost* host);
