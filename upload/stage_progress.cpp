/*
 * Routes a stage's status texts and progress bar to the shell: showProgress starts a new
 * RowProgress range, and showRowProgress forwards a row's position only when that range lets it
 * through.
 */
#include "upload/stage_progress.h"

#include "shell/shell.h"
#include "upload/upload_context.h"

void showStatus(UploadContext& run, const std::string& status) { run.shell.setStatus(status); }

void showSending(UploadContext& run, const std::string& status) {
  run.shell.setStatus(OperatorMessage::Sending, status);
}

void showProgress(UploadContext& run, int maximum) {
  run.shell.setProgressVisible(true);
  run.shell.setProgressMaximum(maximum);
  run.rowProgress.start(maximum);
}

void showRowProgress(UploadContext& run, int position) {
  if (!run.rowProgress.shows(position)) return;
  run.shell.setProgressPosition(position);
}
