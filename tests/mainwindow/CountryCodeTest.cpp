/*
 * Checks the mapping from telephone prefixes to country codes, then the code the program chooses
 * from its surroundings. The second test changes one stored dialling location between calls, so
 * GetCountryCode has to read it afresh.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "mainwindow/portal/CountryCode.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

TEST(CountryCode, TelephoneCodesMapToTheProgramsCountries)
{
    const std::pair<int, const char*> cases[] = {{7, "RUS"},   {49, "GER"}, {380, "UKR"}, {386, "SLO"},
                                                 {421, "SLO"}, {1, "ENG"},  {44, "ENG"},  {0, "ENG"}};
    for (const auto& [prefix, code] : cases)
        EXPECT_EQ(CountryCodeOfTelephonePrefix(prefix), code) << prefix;
}

TEST(CountryCode, TheFirstDiallingLocationInUkraineGivesUkraine)
{
    QTemporaryDir home;
    // Home and locale are set before the first call so the machine's own settings cannot decide
    // the result.
    TestEnv::UseHome(home.path());
    qputenv("LC_ALL", "C");
    EXPECT_EQ(GetCountryCode(), "ENG");
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(
        "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations\\Location1", true));
    ASSERT_TRUE(registry.WriteInteger("Country", 380));
    EXPECT_EQ(GetCountryCode(), "UKR");
    ASSERT_TRUE(registry.WriteInteger("Country", 49));
    EXPECT_EQ(GetCountryCode(), "ENG");
}
