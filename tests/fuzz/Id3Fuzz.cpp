// The tag readers on any file: the ID3v2 load at two offsets with every text frame asked for, and the
// ID3v1 tag at the end.
#include "FuzzSupport.h"
#include "mainwindow/actions/Id3Tag.h"
#include "mainwindow/actions/Id3v2Tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QString path = Fuzz::WriteFile("tag.mp3", Fuzz::Bytes(data, size));
    Tid3v2tag v2;
    for (qint64 offset : {qint64(0), qint64(3)}) {
        (void)v2.LoadFromFile(path, offset);
        QString text;
        for (int n = 1; n <= v2.Frames.Count(); ++n)
            (void)v2.GetFrameText(v2.Frames.Frame(n)->ID, text);
    }
    Tid3tag v1;
    (void)v1.ReadFromFile(path);
    return 0;
}
