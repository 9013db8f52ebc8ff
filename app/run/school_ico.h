#pragma once
// The school's ICO as the settings file gives it: eight digits whose last is the check digit of the first seven,
// as every Czech IČO has. It keys every web row of the school, so a typo must stop before any connection.

#include <string>

/// What the shipped settings files hold in place of the ICO until the office fills it in: taken as no ICO.
inline constexpr const char* kIcoPlaceholder = "DOPLNTE-ICO";

/// Whether `digits` (exactly eight decimal digits) ends with the check digit of its first seven: weights 8 to 2,
/// r = the weighted sum mod 11, check digit (11 - r) mod 10.
bool icoCheckDigitFits(const std::string& digits);

/// What is wrong with `ico` as written in key "ICO" of section "LogONms" (Windows-1250), as the end of a sentence
/// that begins "V souboru nastavení <path>": "" for a valid ICO. Empty, the placeholder, other than eight digits
/// or a wrong check digit are faults.
std::string schoolIcoFault(const std::string& ico);
