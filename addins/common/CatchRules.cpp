/*
 * Decides for each navigation whether the browser keeps it, the program takes it or the features
 * page is shown. Attach loads the lists, Judge reads the switches afresh and combines them with
 * the held keys, and Detach clears the stored form body. PassOnce links the steps: several places
 * set it, and the next passed navigation uses it up.
 */
#include "addins/common/CatchRules.h"

#include "core/MakerSite.h"
#include "core/Reg3rk.h"
#include "core/URL.h"

namespace {

// A setting as a switch; ok turns false for an empty or non-numeric value.
bool Switch(const QString& value, bool& ok)
{
    return value.trimmed().toInt(&ok) != 0;
}

} // namespace

TCatchRules::TCatchRules() : Store(std::make_unique<T3RKRegistry>("Kelvane")) {}

TCatchRules::~TCatchRules() = default;

QString TCatchRules::HomePage()
{
    return QString::fromLatin1(Maker::Site) + "/";
}

QString TCatchRules::FeaturesPage()
{
    return QString::fromLatin1(Maker::Site) + "/features.htm";
}

void TCatchRules::Attach()
{
    PassOnce = false;
    DownloadExtensions = Store->ReadSetting("DownloadExtensions", true);
    IgnoreURLFromSitesIfNoPOST = Store->ReadSetting("IgnoreURLFromSitesIfNoPOST", true).trimmed();
    Store->WriteSetting("IEHlpWorkDll", "Yes", true);
}

void TCatchRules::Detach()
{
    if (!Store->ReadSetting("PostURL", true).isEmpty())
        Store->WriteSettings({{"PostURL", QString()}, {"PostData", QString()}}, true);
}

QString TCatchRules::ExtraIgnoredSites(const TNavigation& navigation, bool altOverride, bool integration)
{
    const QByteArray& body = navigation.PostData;
    if (body.isEmpty()) {
        // A plain request ends the use of an earlier form's body, so the stored copy goes.
        if (!Store->ReadSetting("PostURL", true).isEmpty())
            Store->WriteSettings({{"PostURL", QString()}, {"PostData", QString()}}, true);
        return altOverride ? QString() : IgnoreURLFromSitesIfNoPOST;
    }
    // A form's body may hold passwords: it is kept (owner-only, like every setting) only while the
    // program catches links and so may need it for the download.
    if (integration)
        Store->WriteSettings({{"PostURL", navigation.URL}, {"PostData", QString::fromLatin1(body)}}, true);
    const QString passHost = Store->ReadSetting("PostPassHost", true).trimmed();
    if (!altOverride && !passHost.isEmpty() && navigation.URL.contains(passHost, Qt::CaseInsensitive) &&
        QString::fromLatin1(body).toLower().contains("dl.start="))
        PassOnce = true;
    return IgnoreURLFromSitesIfNoPOST;
}

TCatchVerdict TCatchRules::Judge(const TNavigation& navigation)
{
    bool integrationOk = false, keysOk = false;
    bool integration = Switch(Store->ReadSetting("IEInt", true), integrationOk);
    bool keysOverride = Switch(Store->ReadSetting("UseAltCtrlKeys", true), keysOk);
    QString ignoring = Store->ReadSetting("IgnoringURL", true).trimmed();
    // One unreadable switch turns both off: integration "1" beside an empty key switch catches
    // nothing.
    if (!integrationOk || !keysOk) {
        integration = keysOverride = false;
        ignoring.clear();
    }
    const QString& url = navigation.URL;
    if ((url == HomePage() || url == HomePage() + "?source=kv") && Store->ReadSetting("ai", true).isEmpty())
        return {TCatchVerdict::ShowFeatures, FeaturesPage()};
    // The stored link is cleared as it matches, so it is let through once and a second try is
    // judged normally.
    if (!ignoring.isEmpty() && ignoring == url) {
        PassOnce = true;
        Store->WriteSetting("IgnoringURL", QString(), true);
    }
    const bool altOverride = keysOverride && navigation.Keys.Alt;
    // Must run before the decision below, even when nothing will be caught: it can set PassOnce
    // and it updates the stored body.
    const QString extraIgnored = ExtraIgnoredSites(navigation, altOverride, integration || keysOverride);
    QString replacement;
    const bool catchIt =
        (integration || altOverride) && !PassOnce &&
        ShouldCatchURLWithKeys(url, DownloadExtensions, keysOverride ? &navigation.Keys : nullptr,
                               extraIgnored, &replacement);
    // A set PassOnce forces this branch, which clears it, so one pass covers one navigation. The
    // features page returns earlier and leaves the flag for the next.
    if (!catchIt) {
        PassOnce = false;
        return {TCatchVerdict::Pass, url, true};
    }
    return {TCatchVerdict::Catch, replacement.isEmpty() ? url : replacement};
}
