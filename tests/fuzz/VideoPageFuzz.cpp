// The video-page resolver on any page under any service's address, and on any metalink file: whatever
// comes out is an http, https or ftp address and a plain file name.
#include "FuzzSupport.h"
#include "engine/pages/TubeFunctions.h"

#include <cstdlib>

// Uses the first input byte to pick an address and a numeric argument, and hands the rest to the
// resolver as the page. Aborting is how a broken promise about the answer reaches the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    static const char* const URLs[] = {"http://www.youtube.test/watch",
                                       "http://rutube.test/t",
                                       "http://video.mailportal.test/a/1.html",
                                       "http://video.google.test/p",
                                       "http://vision.rambler.test/users/a/",
                                       "http://tv.corbina.test/p?link=x",
                                       "http://metacafe.test/w",
                                       "http://video.bigmir.test/s",
                                       "http://video.uaportal.test/key/abcdefg/",
                                       "http://adultvideo.test/w?m=3",
                                       "http://break.test/i",
                                       "http://vkontakte.test/v",
                                       "http://f.test/a.metalink"};
    const QByteArray input = Fuzz::Bytes(data, size);
    if (input.isEmpty())
        return 0;
    const QString page = QString::fromLatin1(input.mid(1));
    // One byte sets both choices: 37 gives row 37 % 13 = 11, the vkontakte address, and 37 / 16 %
    // 4 = 2 as the resolver's third argument.
    const int row = uchar(input[0]) % int(std::size(URLs));
    QString title, mirrors, media;
    ResolveVideoPage(QString::fromLatin1(URLs[row]), page, uchar(input[0]) / 16 % 4, title, mirrors, media);
    // An empty media address is a valid answer, since most random pages resolve to nothing; only a
    // non-empty one must be followable.
    if (!media.isEmpty() && !IsFollowableMediaURL(media))
        std::abort();
    if (title.contains('/'))
        std::abort();
    return 0;
}
