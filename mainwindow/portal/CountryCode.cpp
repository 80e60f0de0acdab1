/*
 * Turns the telephone code of the user's locale into a three-letter country code by a table
 * search. A dialling location stored for the local machine can then overrule the result, but only
 * towards "UKR".
 */
#include "mainwindow/portal/CountryCode.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

#include "platform/Registry.h"

namespace {

struct TCountry {
    int Prefix;
    const char* Code;
};

// "SLO" stands for both 386 and 421, so a code cannot be turned back into one prefix.
const TCountry Countries[] = {{7, "RUS"},   {31, "DUT"},  {33, "FRE"},  {39, "ITA"},  {46, "SWE"},
                              {48, "POL"},  {49, "GER"},  {86, "CHI"},  {90, "TUR"},  {351, "POR"},
                              {375, "BEL"}, {380, "UKR"}, {381, "SER"}, {385, "CRO"}, {386, "SLO"},
                              {420, "CZE"}, {421, "SLO"}};

constexpr int kUkraine = 380;

// The international telephone code of the user's locale (LC_TELEPHONE); 0 when it names none.
int LocaleTelephonePrefix()
{
    // nl_langinfo answers from the process's current locale, so the category is set first.
    std::setlocale(LC_TELEPHONE, "");
    const char* prefix = nl_langinfo(_NL_TELEPHONE_INT_PREFIX);
    return prefix ? std::atoi(prefix) : 0;
}

bool FirstDiallingLocationIsUkraine()
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(
            QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations\\"
                           "Location1"),
            true))
        return false;
    bool ok = false;
    return registry.ReadInteger(QStringLiteral("Country"), &ok) == kUkraine && ok;
}

} // namespace

QString CountryCodeOfTelephonePrefix(int prefix)
{
    for (const TCountry& country : Countries)
        if (country.Prefix == prefix)
            return QString::fromLatin1(country.Code);
    return QStringLiteral("ENG");
}

QString GetCountryCode()
{
    const QString code = CountryCodeOfTelephonePrefix(LocaleTelephonePrefix());
    // The registry is read only when the locale did not already give "UKR".
    return code != QLatin1String("UKR") && FirstDiallingLocationIsUkraine() ? QStringLiteral("UKR") : code;
}
