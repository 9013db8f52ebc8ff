#pragma once
// Stage 6 of the upload, "úhrady": the school's payments on the web (uhrady) replaced by every row of the
// canteen view dba.kquhrady, in one web transaction through the trace file "a1u.txt". The amounts CASTKA and
// UHRAZENO go unquoted with the decimal comma turned into a point (25,5 -> 25.5); a NULL amount goes as NULL.

struct UploadContext;

void uploadPayments(UploadContext& run);
