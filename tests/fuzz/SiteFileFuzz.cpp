// The site manager's file reader on any text, scrambled as the program stores it.
#include "FuzzSupport.h"
#include "core/Scrambler.h"
#include "core/SitePasswordList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QString path = Fuzz::Scratch().filePath("12345.SPL");
    TSitePasswordList sites(path);
    WriteScrambledFile(path, Fuzz::Bytes(data, size), sites.Seed);
    sites.LoadFromFile();
    (void)sites.FindForURL(QStringLiteral("http://127.0.0.1:8080/a/b.bin"));
    for (int column = 0; column < 8; ++column)
        sites.SortByColumn(column);
    return 0;
}
