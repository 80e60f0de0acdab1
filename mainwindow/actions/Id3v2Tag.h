#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One frame of an ID3v2 tag, its flags always in the 2.4 layout.
struct TId3Frame {
    QByteArray ID;
    int HeaderOffset = 0; // from the tag start after the 10-byte tag header
    int DataOffset = 10;  // from the frame header: 10 plus the extra bytes
    quint8 StatusFlags = 0;
    quint8 FormatFlags = 0;
    quint8 PendingFlags = 0; // resynchronisation and inflation clear their bit once done
    quint32 DataLength = 0;
    quint8 EncryptionMethod = 0;
    quint8 GroupID = 0;
    QByteArray Data;
};

// The frames of a tag in tag order, numbered from 1.
class TFrameIndex {
public:
    int Count() const { return int(Items.size()); }
    // Frame number n (from 1); nullptr for a number out of range.
    TId3Frame* Frame(int n);
    void Clear() { Items.clear(); }
    TId3Frame& Append(const QByteArray& id);

private:
    QList<TId3Frame> Items;
};

// Reads an ID3v2.3 or ID3v2.4 tag and hands out the text of its text frames. Reads only.
class Tid3v2tag {
public:
    enum : quint16 {
        Ok = 0x0000,
        PaddingDiffers = 0x0004,
        OtherRevision = 0x0010,
        BadExtendedFlags = 0x0040,
        BadHeaderFlags = 0x0080,
        NoFile = 0x0100,
        ReadError = 0x0300,
        OffsetBeyondEnd = 0x0800,
        NoTag = 0x1000,
        BadVersion = 0x1100,
        TagBeyondEnd = 0x2000,
        BadFrameID = 0x2100,
        DoesNotFit = 0xFE00,
    };
    // Frame text codes.
    enum {
        TextFound = 0,
        NoFrame = 1,
        EmptyFrame = 2,
        NotText = 3,
        WideCharacter = 4,
        BadEncoding = 5,
        ControlCharacter = 8,
        Encrypted = 9
    };
    enum : quint8 {
        FlagGrouping = 0x40,
        FlagCompressed = 0x08,
        FlagEncrypted = 0x04,
        FlagUnsynchronised = 0x02,
        FlagDataLength = 0x01
    };

    int MajorVersion = 3;
    int Revision = 0;
    quint32 TagSize = 0;
    quint8 HeaderFlags = 0;
    quint8 ExtendedFlags = 0;
    quint32 ExtendedHeaderSize = 0, PaddingSize = 0, CRC = 0;
    quint8 Restrictions = 0;
    TFrameIndex Frames;
    bool AcceptOtherRevisions = true;
    int Progress = 0;
    QString StatusText;
    bool Loaded = false;
    QString FileName;
    qint64 StartOffset = 0;

    quint16 LoadFromFile(const QString& fileName, qint64 startOffset);
    int GetFrameText(const QByteArray& frameID, QString& text);

private:
    quint16 ReadHeader(const QByteArray& header, qint64 fileSize);
    quint16 ReadExtendedHeader(const QByteArray& tag, int& pos, quint16& code);
    quint16 ReadFrames(const QByteArray& tag, int pos, quint16 code);
    quint16 ReadFrame(const QByteArray& tag, int& pos);
    void Reset();
};
