// The school ICO checked as an IČO: eight digits whose last is the check digit of the first seven (weights 8 to
// 2, r = sum mod 11, check digit (11 - r) mod 10), and the fault named for each way it can be written wrong.
#include "app/run/school_ico.h"

#include <gtest/gtest.h>

#include "base/cp1250.h"

namespace {

TEST(SchoolIco, CheckDigit) {
  struct Case {
    const char* name;
    const char* ico;
    bool fits;
  } cases[] = {
      {"the sample school (r = 8)", "60418273", true},
      {"the sample school, last digit one up", "60418274", false},
      {"r = 0 gives 1", "10000071", true},
      {"r = 0, 0 is wrong", "10000070", false},
      {"r = 1 gives 0", "10000020", true},
      {"r = 1, 1 is wrong", "10000021", false},
      {"r = 10 gives 1", "10000011", true},
      {"r = 2 gives 9", "10000089", true},
      {"two digits swapped", "64018273", false},
      {"all zeros: r = 0 wants 1", "00000000", false},
  };
  for (const Case& c : cases) EXPECT_EQ(icoCheckDigitFits(c.ico), c.fits) << c.name;
}

TEST(SchoolIco, FaultNamesTheKey) {
  struct Case {
    const char* name;
    std::string ico;
    const char* fault;  // UTF-8; "" for none
  } cases[] = {
      {"valid", "60418273", ""},
      {"empty", "", "chybí IČO školy: klíč ICO v oddílu [LogONms] je prázdný."},
      {"placeholder", kIcoPlaceholder, "chybí IČO školy: v klíči ICO v oddílu [LogONms] je ještě DOPLNTE-ICO."},
      {"seven digits", "6041827", "musí být IČO školy (klíč ICO v oddílu [LogONms]) přesně osm číslic, ne „6041827“."},
      {"a letter", "6041827O", "musí být IČO školy (klíč ICO v oddílu [LogONms]) přesně osm číslic, ne „6041827O“."},
      {"wrong check digit", "60418274",
       "není „60418274“ platné IČO: nesouhlasí jeho poslední, kontrolní číslice (klíč ICO v oddílu [LogONms]). "
       "Opište IČO školy znovu, například z obchodního rejstříku."},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8FromCp1250(schoolIcoFault(c.ico)), c.fault) << c.name;
}

}  // namespace
