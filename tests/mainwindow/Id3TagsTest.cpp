// The tag readers against tags written by python3-mutagen and id3v2, and against hand-made tags for the
// layouts those tools never write (2.2, unsynchronised, compressed frames, crafted sizes).
#include "mainwindow/actions/Id3Tag.h"
#include "mainwindow/actions/Id3v2Tag.h"

#include "support/TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The fixture gives a test an empty folder, untagged files to fill, and two ways of running an
// outside tagger, so the readers are checked against bytes they did not produce themselves.
class Id3TagsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so file names used in one test cannot meet
    // those of another, and the folder goes with the fixture.
    QTemporaryDir Dir;
    // A file of audio-like bytes without any tag.
    QString Blank(const QString& name, int size = 4000)
    {
        // The filler 0x55 is the letter U, so neither "TAG" nor "ID3" can turn up in the file by
        // chance.
        const QString path = Dir.filePath(name);
        TestEnv::WriteFile(path, QByteArray(size, '\x55'));
        return path;
    }
    static bool Run(const QString& program, const QStringList& args)
    {
        // No shell is involved: arguments reach the program as they stand, with no quoting. A
        // program that is not installed never starts, so waitForFinished returns false and the
        // caller's ASSERT_TRUE stops the test, as it does after 30 seconds or on a nonzero exit
        // code.
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Runs mutagen under Debian's Python (the one its package serves) with `script`, in which `path` names
    // the file.
    static bool Mutagen(const QString& path, const QString& script)
    {
        // With -c, sys.argv[0] is "-c" itself and the file is sys.argv[1]. Passing the path as an
        // argument keeps it out of the Python source, where it would need escaping. The script
        // follows the prelude's last newline, so it has to begin with an unindented statement, and
        // a class it uses has to be in the import list.
        return Run("/usr/bin/python3", {"-c",
                                        "import sys\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, "
                                        "TXXX, TDRC, TRCK\npath=sys.argv[1]\n" +
                                            script,
                                        path});
    }
};

// ID3v2 sizes carry 7 bits a byte with the top bit clear, highest byte first: 1000 is 7 * 128 +
// 104, so it becomes 00 00 07 68. Four bytes hold 28 bits, and higher bits of n are dropped
// without notice.
QByteArray SyncSafe(quint32 n)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, n >>= 7)
        b[i] = char(n & 0x7F);
    return b;
}

// Version 2.3 frame sizes use all 8 bits of a byte, so 1000 is 00 00 03 E8 here. Up to 127 both
// encodings give the same bytes.
QByteArray BigEndian(quint32 n)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, n >>= 8)
        b[i] = char(n & 0xFF);
    return b;
}

// A tag of the given version, revision and flags around `body`, followed by some audio bytes.
QByteArray Tag(int version, int revision, int flags, const QByteArray& body)
{
    // The size counts the body alone, not the 10 header bytes or the 64 bytes after the tag. The
    // chain has to start from a QByteArray: "ID3" + char(version) would move a pointer instead of
    // joining, and appending a char also keeps a zero byte that a C string would lose.
    return QByteArray("ID3") + char(version) + char(revision) + char(flags) + SyncSafe(quint32(body.size())) +
           body + QByteArray(64, '\x55');
}

// A 2.4 frame header is 10 bytes: ID, syncsafe size, a status byte kept at 0, and the format byte
// that takes the Tid3v2tag flags. The size covers all of data, so extra fields such as a data
// length or an encryption method must be put at the front of data by the caller.
QByteArray Frame24(const QByteArray& id, const QByteArray& data, int format = 0)
{
    return id + SyncSafe(quint32(data.size())) + char(0) + char(format) + data;
}

} // namespace

TEST_F(Id3TagsTest, Version1AndItsTrackNumberFromBothTools)
{
    const QString v11 = Blank("v11.mp3");
    ASSERT_TRUE(Run("id3v2", {"-1", "-t", "Title", "-a", "Artist", "-A", "Album", "-y", "2001", "-c", "comm",
                              "-T", "7", "-g", "17", v11}));
    // One tag object serves all three reads, so the later checks also show that a read clears what
    // the one before it left.
    Tid3tag tag;
    EXPECT_EQ(tag.ReadFromFile(v11), 0);
    EXPECT_EQ(tag.Title, "Title");
    EXPECT_EQ(tag.Artist, "Artist");
    EXPECT_EQ(tag.Album, "Album");
    EXPECT_EQ(tag.Year, "2001");
    EXPECT_EQ(tag.Comment, "comm");
    EXPECT_TRUE(tag.IsVersion11);
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Genre, 17);

    // mutagen writes the track byte always: 0 when the tag has no track, which is no track number.
    const QString withTrack = Blank("mutagen-track.mp3"), without = Blank("mutagen.mp3");
    // v1=2 makes mutagen write the version 1 tag even where the file has none yet; its default
    // only updates an existing one.
    ASSERT_TRUE(Mutagen(
        withTrack, "t=ID3()\nt.add(TIT2(encoding=0,text='Song'))\nt.add(TPE1(encoding=0,text='Singer'))\n"
                   "t.add(TDRC(encoding=0,text='1999'))\nt.add(TRCK(encoding=0,text='5'))\n"
                   "t.save(path,v1=2)\n"));
    ASSERT_TRUE(Mutagen(without, "t=ID3()\nt.add(TALB(encoding=0,text='Record'))\nt.save(path,v1=2)\n"));
    EXPECT_EQ(tag.ReadFromFile(withTrack), 0);
    EXPECT_EQ(tag.Title, "Song");
    EXPECT_EQ(tag.Artist, "Singer");
    EXPECT_EQ(tag.Year, "1999");
    EXPECT_TRUE(tag.IsVersion11);
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.ReadFromFile(without), 0);
    EXPECT_EQ(tag.Album, "Record");
    // The read before this one left "Song" and track 5, so the empty title and track 0 prove the
    // fields were reset. Genre 255 is the byte for no genre.
    EXPECT_TRUE(tag.Title.isEmpty());
    EXPECT_FALSE(tag.IsVersion11);
    EXPECT_EQ(tag.Track, 0);
    EXPECT_EQ(tag.Genre, 255);
}

TEST_F(Id3TagsTest, Version1EdgesAndErrors)
{
    Tid3tag tag;
    EXPECT_EQ(tag.ReadFromFile(Dir.filePath("missing.mp3")), Tid3tag::NoFile);
    // A version 1 tag takes the last 128 bytes of a file, so 127 bytes are one too few to hold it.
    EXPECT_EQ(tag.ReadFromFile(Blank("short.mp3", 127)), Tid3tag::NoTag);
    EXPECT_EQ(tag.ReadFromFile(Blank("none.mp3")), Tid3tag::NoTag);
    // A comment whose byte 29 is not 0 has no track; a genre above 147 is a warning only.
    QByteArray raw = "TAG" + QByteArray(30, ' ') + QByteArray(30, '\0') + QByteArray(30, '\xFF') + "1999";
    // The comment field is the 30 bytes 28 * 'c', 'd' and 7, then comes genre 200. With the 97
    // bytes before them (3 + 30 + 30 + 30 + 4) that makes exactly 128. Because 'd' stands where
    // version 1.1 has its zero, the 7 belongs to the comment and is not track 7.
    raw += QByteArray(28, 'c') + "d" + char(7) + char(200);
    const QString odd = Dir.filePath("odd.mp3");
    // Ten bytes in front show that the tag is found from the end of the file, not from its start.
    TestEnv::WriteFile(odd, QByteArray(10, 'x') + raw);
    EXPECT_EQ(tag.ReadFromFile(odd), Tid3tag::BadGenre);
    // A title of nothing but blanks and an album of nothing but 0xFF bytes both read as empty.
    EXPECT_TRUE(tag.Title.isEmpty());
    EXPECT_TRUE(tag.Album.isEmpty());
    EXPECT_EQ(tag.Track, 0);
    EXPECT_EQ(tag.Comment.size(), 30);
}

TEST_F(Id3TagsTest, Version23FromId3v2AndVersion24FromMutagen)
{
    const QString v23 = Blank("v23.mp3");
    ASSERT_TRUE(Run(
        "id3v2", {"-2", "-t", "Night Song", "-a", "The Band", "-A", "Live", "-y", "1987", "-g", "17", v23}));
    Tid3v2tag tag;
    EXPECT_EQ(tag.LoadFromFile(v23, 0), 0);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.StatusText, "Load Complete");
    QString text;
    EXPECT_EQ(tag.GetFrameText("TIT2", text), 0);
    EXPECT_EQ(text, "Night Song");
    EXPECT_EQ(tag.GetFrameText("TPE1", text), 0);
    EXPECT_EQ(text, "The Band");
    EXPECT_EQ(tag.GetFrameText("TALB", text), 0);
    EXPECT_EQ(text, "Live");
    EXPECT_EQ(tag.GetFrameText("TYER", text), 0);
    EXPECT_EQ(text, "1987");
    EXPECT_EQ(tag.GetFrameText("TCON", text), 0);
    // The genre comes back as the stored reference, not turned into a name.
    EXPECT_EQ(text, "(17)");

    const QString v24 = Blank("v24.mp3");
    ASSERT_TRUE(Mutagen(v24, "t=ID3()\n"
                             "t.add(TIT2(encoding=3,text='Caf\\u00e9 au lait'))\n"
                             "t.add(TPE1(encoding=1,text='abc\\u03a9def'))\n"
                             "t.add(TALB(encoding=2,text='Big End'))\n"
                             "t.add(TXXX(encoding=0,desc='d',text='x'))\n"
                             "t.add(TCON(encoding=0,text='Rock'))\n"
                             "t.save(path,v2_version=4)\n"));
    // The same object now loads a 2.4 tag, so its version and frames have to replace those of the
    // 2.3 file.
    EXPECT_EQ(tag.LoadFromFile(v24, 0), 0);
    EXPECT_EQ(tag.MajorVersion, 4);
    EXPECT_GT(tag.PaddingSize, 0u);
    // The four encodings are covered: é (U+00E9) comes through, while Ω (U+03A9) ends the text
    // after "abc" with WideCharacter. TRCK is a proper text frame ID that the tag lacks, hence
    // NoFrame. COMM is missing too, yet gives NotText, so the ID is judged before the frames are
    // searched.
    const struct {
        const char* id;
        int code;
        QString text;
    } cases[] = {
        {"TIT2", Tid3v2tag::TextFound, QString::fromUtf8("Café au lait")},
        {"TPE1", Tid3v2tag::WideCharacter, "abc"},
        {"TALB", Tid3v2tag::TextFound, "Big End"},
        {"TCON", Tid3v2tag::TextFound, "Rock"},
        {"TXXX", Tid3v2tag::NotText, ""},
        {"TRCK", Tid3v2tag::NoFrame, ""},
        {"COMM", Tid3v2tag::NotText, ""},
        {"TIT", Tid3v2tag::NotText, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tag.GetFrameText(c.id, text), c.code) << c.id;
        // text still holds the previous case's value when the call is made. TXXX follows "Rock"
        // and must leave it empty, so a failing call has to clear it.
        EXPECT_EQ(text, c.text) << c.id;
    }
}

TEST_F(Id3TagsTest, HandMadeTagsGiveTheirResultCodes)
{
    // The explicit length 7 keeps the leading zero, which is the Latin-1 encoding byte, and the
    // closing zero; without it the array would end at once.
    const QByteArray title = Frame24("TIT2", QByteArray("\0Title\0", 7));
    // Some sizes need care. In 2.4 the extended header's size includes its own four bytes: 12 is 4
    // + 1 + 1 + 1 + 5 for size, flag count, flags, CRC length and CRC, and 3 cannot even cover the
    // size field. In 2.3 it leaves them out, so 6 is two flag bytes and a four-byte padding size.
    // That case declares 9 bytes of padding but has 4.
    const struct {
        const char* what;
        QByteArray bytes;
        quint16 code;
    } cases[] = {
        {"version 2.2", Tag(2, 0, 0, title), Tid3v2tag::BadVersion},
        {"revision 1", Tag(4, 1, 0, title), Tid3v2tag::OtherRevision},
        {"undefined header flag", Tag(4, 0, 0x01, title), Tid3v2tag::BadHeaderFlags},
        {"frames end at the tag end", Tag(4, 0, 0, title), Tid3v2tag::Ok},
        {"size byte 0x80", QByteArray("ID3\x04\x00\x00\x80\x00\x00\x00", 10) + title, Tid3v2tag::NoTag},
        {"no tag", QByteArray(100, 'x'), Tid3v2tag::NoTag},
        {"tag beyond the file", QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(5000) + title,
         Tid3v2tag::TagBeyondEnd},
        {"frame ID with a blank", Tag(4, 0, 0, Frame24("TI 2", QByteArray("\0ab", 3))),
         Tid3v2tag::BadFrameID},
        {"frame larger than the tag", Tag(4, 0, 0, "TIT2" + SyncSafe(1000) + QByteArray(2, '\0') + "\0abc"),
         Tid3v2tag::DoesNotFit},
        {"a header with no data at the end", Tag(4, 0, 0, title + "TPE1" + SyncSafe(0) + QByteArray(2, '\0')),
         Tid3v2tag::DoesNotFit},
        {"2.4 extended header of size 3", Tag(4, 0, 0x40, SyncSafe(3) + QByteArray("\x01\x00", 2) + title),
         Tid3v2tag::DoesNotFit},
        {"2.4 extended header with CRC",
         Tag(4, 0, 0x40,
             SyncSafe(12) + QByteArray("\x01\x20\x05", 3) + QByteArray("\x01\x02\x03\x04\x05", 5) + title),
         Tid3v2tag::Ok},
        {"2.3 extended header, padding differs",
         Tag(3, 0, 0x40, BigEndian(6) + QByteArray(2, '\0') + BigEndian(9) + title + QByteArray(4, '\0')),
         Tid3v2tag::PaddingDiffers},
    };
    Tid3v2tag tag;
    for (const auto& c : cases) {
        const QString path = Dir.filePath("hand.mp3");
        TestEnv::WriteFile(path, c.bytes);
        // The object is not renewed between cases, so a result code must not depend on the load
        // before it.
        EXPECT_EQ(tag.LoadFromFile(path, 0), c.code) << c.what;
    }
    EXPECT_EQ(tag.LoadFromFile(Dir.filePath("missing.mp3"), 0), Tid3v2tag::NoFile);
    const QString tail = Dir.filePath("offset.mp3");
    TestEnv::WriteFile(tail, QByteArray(20, 'x') + Tag(4, 0, 0, title));
    // The offset is where the tag header begins. This file has 20 + 10 + 17 + 64 = 111 bytes, so
    // 20 lands on "ID3" and 5000 is past the end.
    EXPECT_EQ(tag.LoadFromFile(tail, 20), Tid3v2tag::Ok);
    EXPECT_EQ(tag.LoadFromFile(tail, 5000), Tid3v2tag::OffsetBeyondEnd);
}

TEST_F(Id3TagsTest, UnsynchronisedCompressedAndEncryptedFrames)
{
    // "\xFF\xE0" is written as FF 00 E0 under unsynchronisation, whether of the whole tag or of one frame.
    const QByteArray latin("\0\xFF\xE0z", 4), stuffed("\0\xFF\x00\xE0z", 5);
    QByteArray packed(128, '\0');
    // compress takes the buffer's capacity in packedSize and replaces it with the length written,
    // so the array has to be cut to that length before it goes into a frame.
    uLongf packedSize = uLongf(packed.size());
    const QByteArray plain("\0Packed title", 13);
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size())),
              Z_OK);
    packed.truncate(qsizetype(packedSize));
    // Five frames, each with its own outcome, then 20 zeros of padding that must not count as a
    // sixth. The data length stands before the zlib stream and the encryption method before the
    // encrypted bytes. The TYER literal is split because "\x01" would swallow the digits after it
    // as more hex, and "\0" would read them as octal. TCON starts with 7, beyond the encodings 0
    // to 3.
    const QByteArray body = Frame24("TIT2", stuffed, Tid3v2tag::FlagUnsynchronised) +
                            Frame24("TALB", SyncSafe(quint32(plain.size())) + packed,
                                    Tid3v2tag::FlagCompressed | Tid3v2tag::FlagDataLength) +
                            Frame24("TPE1", QByteArray("\x80\0secret", 8), Tid3v2tag::FlagEncrypted) +
                            Frame24("TYER", QByteArray("\0"
                                                       "20\x01"
                                                       "01",
                                                       6)) +
                            Frame24("TCON", QByteArray("\x07"
                                                       "Rock",
                                                       5)) +
                            QByteArray(20, '\0');
    const QString path = Dir.filePath("frames.mp3");
    TestEnv::WriteFile(path, Tag(4, 0, 0, body));
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromFile(path, 0), 0);
    ASSERT_EQ(tag.Frames.Count(), 5);
    // Frame numbers start at 1, so 2 is TALB. Its data begins at 14: the 10-byte header plus the
    // four data length bytes.
    EXPECT_EQ(tag.Frames.Frame(2)->DataLength, quint32(plain.size()));
    EXPECT_EQ(tag.Frames.Frame(2)->DataOffset, 14);
    // 0x80 would turn negative if the method were kept as a signed char.
    EXPECT_EQ(tag.Frames.Frame(3)->EncryptionMethod, 0x80);
    EXPECT_EQ(tag.Frames.Frame(6), nullptr);
    QString text;
    EXPECT_EQ(tag.GetFrameText("TIT2", text), 0);
    // mid(1) drops the encoding byte, which is not part of the text.
    EXPECT_EQ(text, QString::fromLatin1(latin.mid(1)));
    EXPECT_EQ(tag.GetFrameText("TALB", text), 0);
    EXPECT_EQ(text, "Packed title");
    EXPECT_EQ(tag.GetFrameText("TPE1", text), Tid3v2tag::Encrypted);
    EXPECT_EQ(tag.GetFrameText("TYER", text), Tid3v2tag::ControlCharacter);
    // A control character leaves no text at all, unlike a wide character, which keeps the part
    // before it.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(tag.GetFrameText("TCON", text), Tid3v2tag::BadEncoding);

    // Unsynchronisation of the whole tag: the frame's size counts the bytes once resynchronised.
    const QString whole = Dir.filePath("whole.mp3");
    // The frame declares 4 bytes although 5 are stored, since the stuffed zero is removed before
    // frames are read. Taking 4 bytes from the raw file would lose the final "z".
    TestEnv::WriteFile(whole, Tag(3, 0, 0x80, "TIT2" + BigEndian(4) + QByteArray(2, '\0') + stuffed));
    ASSERT_EQ(tag.LoadFromFile(whole, 0), 0);
    EXPECT_EQ(tag.GetFrameText("TIT2", text), 0);
    EXPECT_EQ(text, QString::fromLatin1(latin.mid(1)));
}

TEST_F(Id3TagsTest, AFrameInflatingBeyondTheCapKeepsItsPackedData)
{
    // 64 MiB of zeros packs into some 64 KB: the reader must not unpack it all.
    const QByteArray huge(64 << 20, '\0');
    // compressBound gives the worst-case size, so compress cannot run out of room; the real length
    // is far smaller.
    QByteArray packed(int(compressBound(uLong(huge.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(huge.constData()), uLong(huge.size())),
              Z_OK);
    packed.truncate(qsizetype(packedSize));
    const QString path = Dir.filePath("bomb.mp3");
    // The frame honestly declares 64 MiB. That is 2^26, still within the 28 bits of a syncsafe
    // size.
    TestEnv::WriteFile(path, Tag(4, 0, 0,
                                 Frame24("TIT2", SyncSafe(quint32(huge.size())) + packed,
                                         Tid3v2tag::FlagCompressed | Tid3v2tag::FlagDataLength)));
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromFile(path, 0), 0);
    QString text;
    // The result code is left open here. The call matters because, once both the load and the text
    // request have run, any unpacking would have happened.
    tag.GetFrameText("TIT2", text);
    // Data equals the zlib stream alone, so the four data length bytes have been taken off even
    // though the stream stayed packed.
    EXPECT_EQ(tag.Frames.Frame(1)->Data, packed);
}
