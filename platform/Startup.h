#pragma once

// Process-wide settings that every program of the tree (the program itself, the headless drivers and the
// test programs) makes first, before any file or socket is opened:
// - SIGXFSZ is ignored, so a write or an allocation past the file-size limit fails with EFBIG (reported
//   as a full disk) instead of ending the process;
// - SIGPIPE is ignored, so writing to a socket the peer has closed fails with EPIPE instead of ending the
//   process.
// Safe to call more than once.
void PlatformStartup();
