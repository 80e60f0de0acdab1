#pragma once

#include <QString>

// The program's three-letter code of the user's country, appended to portal requests: from the
// telephone country code of the user's locale, "ENG" for a code the program has no pages for.
QString CountryCodeOfTelephonePrefix(int prefix);
// The user's country: the locale's telephone code, or Ukraine when the first dialling location of the
// local machine names country 380.
QString GetCountryCode();
