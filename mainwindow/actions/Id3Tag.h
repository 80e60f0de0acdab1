#pragma once

#include <QString>
#include <QtGlobal>

// Reads the 128-byte tag at the end of an MP3 file (with a track number in the comment's last byte when
// the byte before it is 0). Reads only.
class Tid3tag {
public:
    // Result codes: high byte the outcome, low byte warnings that leave the tag readable.
    enum : quint16 { Ok = 0x0000, BadGenre = 0x0080, NoFile = 0x0100, ReadError = 0x0300, NoTag = 0x1000 };

    QString Title, Artist, Album, Year, Comment;
    quint8 Track = 0;   // 0: none
    quint8 Genre = 255; // 255: none; 0 to 147 are the known genres
    bool IsVersion11 = false;

    // The text fields are valid when the result's high byte is 0.
    quint16 ReadFromFile(const QString& fileName);
};
