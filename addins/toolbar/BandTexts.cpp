/*
 * Serves texts from one language object shared by the whole module, loaded at the first Text or
 * Help call; a later switch of language shows only after Reload is called.
 */
#include "addins/toolbar/BandTexts.h"

#include <QFileInfo>

#include "core/Language.h"
#include "core/Reg3rk.h"
#include "platform/Com.h"

namespace {

struct TBandLanguage {
    // The address of a function in this module leads to the library's own folder, not the
    // browser's.
    TLanguage Language{QFileInfo(ModulePathOf(reinterpret_cast<const void*>(&BandTexts::Reload))).path() +
                       "/"};
    QString Loaded;
    bool Done = false;
};

TBandLanguage& Current()
{
    static TBandLanguage current;
    return current;
}

const TLanguage& Texts()
{
    if (!Current().Done)
        BandTexts::Reload();
    return Current().Language;
}

} // namespace

namespace BandTexts {

void Reload()
{
    TBandLanguage& current = Current();
    const QString wanted =
        T3RKRegistry(QStringLiteral("Kelvane")).ReadSetting(QStringLiteral("Language"), true);
    // Done is needed beside Loaded: an empty setting equals the initial Loaded and would otherwise
    // skip the first load.
    if (current.Done && wanted == current.Loaded)
        return;
    current.Language.LoadLanguage(wanted);
    current.Loaded = wanted;
    current.Done = true;
}

QString Text(int id)
{
    return Texts().GetText(lsOtherForms, id);
}

QString Help(int id)
{
    return Texts().GetText(lsOtherForms, id + HelpOffset);
}

} // namespace BandTexts
