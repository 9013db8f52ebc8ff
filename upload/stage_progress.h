#pragma once
// What a stage shows the operator while it runs: its status texts and the progress bar over its rows.

#include <string>

struct UploadContext;

/// Sets the status label.
void showStatus(UploadContext& run, const std::string& status);
/// The stage's second status text: `status` + " - odesílám data" (OperatorMessage::Sending).
void showSending(UploadContext& run, const std::string& status);
/// Makes the progress bar visible with `maximum` as its maximum; a new range for `run.rowProgress`.
void showProgress(UploadContext& run, int maximum);
/// Progress position of the current row; only for the rows `run.rowProgress` lets through.
void showRowProgress(UploadContext& run, int position);
