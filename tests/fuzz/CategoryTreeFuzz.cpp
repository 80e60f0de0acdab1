// The category tree reader on any "nodelist.xml" (and its backup), with the recovery it makes.
#include "FuzzSupport.h"
#include "core/MyNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const auto [backup, file] = Fuzz::Split(Fuzz::Bytes(data, size));
    QDir(Fuzz::Scratch().filePath("nodes")).removeRecursively();
    const QString path = Fuzz::WriteFile("nodes/nodelist.xml", file);
    Fuzz::WriteFile("nodes/nodelist.xmlc", backup);
    TMyNodeList nodes(path, Fuzz::Scratch().filePath("down"), Fuzz::Scratch().filePath("program"));
    nodes.LoadFromFile(path);
    return 0;
}
