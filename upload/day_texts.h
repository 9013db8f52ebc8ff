#pragma once
// The day texts of the web tables that hold a row per day (prehled, objed): the column dentx, set on the web
// from each row's date ("07.12.15 pondělí").

#include <string>
#include <string_view>
#include <vector>

/// The seven day-text updates of `table` ("prehled", "objed") for the school `ico` (a web text literal), Monday
/// first and Sunday last: dentx becomes DATE_FORMAT(datum,"%d.%m.%y"), a blank and the Czech weekday name.
std::vector<std::string> dayTextStatements(std::string_view table, const std::string& ico);
