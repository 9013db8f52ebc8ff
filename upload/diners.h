#pragma once
// Stages 1 and 2 of the upload: the canteen's diners (dba.kqzaci) onto the web table zaci, each sent row marked
// in the canteen after the web accepted it.

struct UploadContext;

/// Stage 1, "noví strávníci": every never-sent diner. A deletion script (one DELETE per diner, committed first)
/// makes a resend leave one row; then one multi-row INSERT through the trace file "a1z12.txt".
void uploadNewDiners(UploadContext& run);

/// Stage 2, "oprava strávníků": one UPDATE of name, class, group and password per diner changed since it was sent.
void uploadCorrectedDiners(UploadContext& run);
