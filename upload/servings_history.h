#pragma once
// Stage 3 of the upload, "historie výdejů": the school's history of servings on the web (prehled) replaced by
// the canteen's servings (dba.kqprehled) dated after today minus 21 days, each with its day text
// ("07.12.15 pondělí") and "jídlo" in TEXT_A and TEXT_B, in one web transaction through the trace file "a1p.txt".

struct UploadContext;

void uploadServingsHistory(UploadContext& run);
