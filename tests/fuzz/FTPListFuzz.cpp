// The FTP listing parser on any listing a server may send. Names come out as the server wrote them;
// the folder download keeps only plain names.
#include "FuzzSupport.h"
#include "engine/ftp/FTPListParser.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QString text = QString::fromUtf8(Fuzz::Bytes(data, size));
    TFTPListParser parser;
    parser.Now = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    (void)parser.Parse(text);
    QStringList list;
    (void)parser.ParseListing(text, list);
    return 0;
}
