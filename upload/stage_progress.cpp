#include "upload/stage_progress.h"

#include "base/cp1250.h"
#include "shell/shell.h"
#include "upload/upload_context.h"

void showStatus(UploadContext& run, const std::string& status) {
  run.shell.setStatus(status);
  run.shell.processMessages();
}

void showSending(UploadContext& run, const std::string& status) {
  static const std::string sending = cz(" - odesílám data");
  showStatus(run, status + sending);
}

void showProgress(UploadContext& run, int maximum) {
  run.shell.setProgressVisible(true);
  run.shell.setProgressMaximum(maximum);
  run.rowProgress.start(maximum);
}

void showRowProgress(UploadContext& run, int position) {
  if (!run.rowProgress.shows(position)) return;
  run.shell.setProgressPosition(position);
  run.shell.processMessages();
}
