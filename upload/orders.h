#pragma once
// Stages 4 and 5 of the upload: the canteen's orders (dba.kqobjed) onto the web table objed.

struct UploadContext;

/// Stage 4, "objednávky": the school's orders on the web replaced by the view's orders of its newest 14 days
/// (counted back from the view's newest date, not from today), with day texts and "jídlo" in TEXT_A, in one
/// web transaction through the trace file "a1o.txt".
void uploadOrders(UploadContext& run);

/// Stage 5, "objednávky, datumy": for every calendar day from the view's newest date back to its earliest
/// ordinary day (a day with a row whose JINE is the empty text) the ordering deadline DATUM_UZ (the latest
/// ordinary day before it, or the day before it when there is none) and DATUM_UZ2, the day before the deadline.
/// One canteen query per day; all updates in one web transaction. An empty view gives one pass for day 0.
void uploadOrderDates(UploadContext& run);
