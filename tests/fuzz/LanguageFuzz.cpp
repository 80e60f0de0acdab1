// The language file reader on any unscrambled text, then every lookup the program makes of it.
#include "FuzzSupport.h"
#include "core/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    TLanguage language(Fuzz::Scratch().path());
    language.LoadText(QString::fromUtf8(Fuzz::Bytes(data, size)));
    for (int section = -1; section <= TLanguage::SectionCount; ++section)
        for (int id : {0, 1, 13054, 20110})
            (void)language.GetText(section, id);
    return 0;
}
