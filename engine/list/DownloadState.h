#pragma once

#include <QtGlobal>

// The states of a download, the record's and its running engine's alike. The list file and the plug-in
// texts carry the number.
enum class TDownloadState : quint8 {
    dsPaused = 0,
    dsPausing = 1,
    dsComplete = 2,
    dsDownloading = 3,
    dsError = 4,
    dsErroring = 5,
    dsWaiting = 6,
};
using enum TDownloadState;
constexpr int DownloadStateCount = 7;

// What a running download's connection is doing; the number picks its text.
enum class TDownloadSubState : quint8 { ssConnecting = 0, ssSendingRequest = 1, ssReceiving = 2 };
using enum TDownloadSubState;
constexpr int DownloadSubStateCount = 3;
