/*
 * Passes every Shell call on to the inner shell and turns the stage calls into journal records.
 * beginStage closes the open stage as "hotovo" and starts the next. finish closes the last stage
 * with the run's result and then writes the run's own record. The first journal write failure is
 * kept for finish to report, and does not stop the run.
 */
#include "app/run/journaled_shell.h"

#include "app/run/secrets.h"
#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"

// Failed, and any value outside the switch, gives "chyba".
const char* journalResult(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Done:
      return "hotovo";
    case TransferOutcome::Refused:
      return "odmítnuto";
    case TransferOutcome::Failed:
      break;
  }
  return "chyba";
}

namespace {

std::string nowText() { return dateTimeLiteral(localNow()); }

}  // namespace

JournaledShell::JournaledShell(Shell& inner, std::string path, std::string ico, std::string operation,
                               std::vector<std::string> secrets)
    : ForwardingShell(inner), path_(std::move(path)), secrets_(std::move(secrets)) {
  run_.start = nowText();
  std::string id;
  // The id is the digits of the start time ("yyyy-mm-dd hh:nn:ss" gives "yyyymmddhhnnss"), then
  // "-" and the process id.
  for (char c : run_.start)
    if (c >= '0' && c <= '9') id += c;
  run_.run = id + "-" + std::to_string(processId());
  run_.ico = std::move(ico);
  run_.operation = std::move(operation);
}

BoxAnswer JournaledShell::showBox(BoxKind kind, const std::string& text, OperatorMessage message) {
  // Only the first error box is kept; finish uses it when it is given no error text.
  if (kind == BoxKind::Error && boxError_.empty()) boxError_ = text;
  return inner().showBox(kind, text, message);
}

void JournaledShell::beginStage(const std::string& name) {
  // Reaching the next stage means the previous one ended well; this does nothing when no stage is
  // open.
  closeStage("hotovo", "");
  stage_ = JournalRecord{};
  stage_.run = run_.run;
  stage_.start = nowText();
  stage_.ico = run_.ico;
  stage_.operation = run_.operation;
  stage_.stage = name;
  inner().beginStage(name);
}

void JournaledShell::stageRows(int rows) {
  stage_.rows = rows;
  run_.rows += rows;
  inner().stageRows(rows);
}

void JournaledShell::keptFile(const std::string& path) {
  // The path is stored in full and in UTF-8, which is how the journal keeps every field.
  stage_.file = utf8FromCp1250(pathText(fullPath(path)));
  inner().keptFile(path);
}

void JournaledShell::closeStage(const std::string& result, const std::string& error) {
  // Clearing stage_.stage below makes a second call, such as the one from finish, write nothing.
  if (stage_.stage.empty()) return;
  stage_.end = nowText();
  stage_.result = result;
  stage_.error = error;
  try {
    appendJournal(path_, stage_);
  } catch (const AppError& e) {
    if (writeError_.empty()) writeError_ = utf8FromCp1250(e.message());
  }
  stage_.stage.clear();
}

TransferOutcome JournaledShell::finish(TransferOutcome outcome, const std::string& error, std::string* journalError) {
  const std::string cause = error.empty() ? boxError_ : error;
  // An error given, or an error box shown, turns a run reported as done into a failed one.
  if (outcome == TransferOutcome::Done && !cause.empty()) outcome = TransferOutcome::Failed;
  const std::string result = journalResult(outcome);
  // Secrets are removed while the text is still Windows-1250, the encoding they are given in, and
  // only then is it converted.
  const std::string text = utf8FromCp1250(withoutSecrets(cause, secrets_));
  closeStage(result, text);
  run_.end = nowText();
  run_.result = result;
  run_.error = text;
  try {
    appendJournal(path_, run_);
  } catch (const AppError& e) {
    if (writeError_.empty()) writeError_ = utf8FromCp1250(e.message());
  }
  if (journalError != nullptr) *journalError = writeError_;
  return outcome;
}
