#pragma once
// Stages 7 and 8 of the upload, both "jídelníček": the canteen's due menu rows (dba.kqjidelnicek) onto the web
// table jidelnicek, each sent row marked in the canteen after the web accepted it. Up-to-date rows are not sent.

struct UploadContext;

/// Stage 7: every never-sent menu row, in one multi-row INSERT (no trace file), after one DELETE of their keys
/// (ICO, DATUM, JIDLO) on the web.
void uploadNewMenus(UploadContext& run);

/// Stage 8: every row changed since it was sent: DELETE by ICO, DATUM and JIDLO, then INSERT ... SET.
void uploadCorrectedMenus(UploadContext& run);
