/*
 * Checks a written ICO in a fixed order (empty, placeholder, shape, then check digit) and returns
 * the first fault's Windows-1250 text, or "" when there is none.
 */
#include "app/run/school_ico.h"

#include "base/cp1250.h"

// Indexes digits[0..7] without checking, so the shape test in schoolIcoFault must come first; for
// example, 1234567 sums to 112, r = 2 and the check digit is 9, so "12345679" fits.
bool icoCheckDigitFits(const std::string& digits) {
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += (digits[static_cast<size_t>(i)] - '0') * (8 - i);
  return digits[7] - '0' == (11 - sum % 11) % 10;
}

std::string schoolIcoFault(const std::string& ico) {
  if (ico.empty()) return cz("chybí IČO školy: klíč ICO v oddílu [LogONms] je prázdný.");
  if (ico == kIcoPlaceholder)
    return cz("chybí IČO školy: v klíči ICO v oddílu [LogONms] je ještě ") + kIcoPlaceholder + ".";
  if (ico.size() != 8 || ico.find_first_not_of("0123456789") != std::string::npos)
    return cz("musí být IČO školy (klíč ICO v oddílu [LogONms]) přesně osm číslic, ne „") + ico + cz("“.");
  if (!icoCheckDigitFits(ico))
    return cz("není „") + ico +
           cz("“ platné IČO: nesouhlasí jeho poslední, kontrolní číslice (klíč ICO v oddílu [LogONms]). "
              "Opište IČO školy znovu, například z obchodního rejstříku.");
  return "";
}
