#pragma once
// Stage 3 of the upload, "historie výdejů": the school's history of servings on the web (prehled) replaced by
// the canteen's servings (dba.kqprehled) dated after today minus 21 days, each with its day text
// ("07.12.15 pondělí") and "jídlo" in TEXT_A and TEXT_B, in one web transaction through the trace file "a1p.txt".

#include <string>
#include <string_view>
#include <vector>

struct UploadContext;

void uploadServingsHistory(UploadContext& run);

/// The seven day-text updates of `table` ("prehled", "objed") for the school `ico` (a web text literal), Monday
/// first and Sunday last: dentx becomes DATE_FORMAT(datum,"%d.%m.%y"), a blank and the Czech weekday name.
std::vector<std::string> dayTextStatements(std::string_view table, const std::string& ico);
