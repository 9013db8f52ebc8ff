/*
 * Keeps the operator's trace copy of a web script in the run's file folder and sends the script
 * through ZSQLProcessor1.
 */
#include "upload/web_script.h"

#include <utility>

#include "db/components.h"
#include "db/sql_script.h"
#include "db/trace_file.h"
#include "upload/upload_context.h"

void saveTrace(const UploadContext& run, const SqlScript& script, const std::string& fileName) {
  saveLines(script.traceLines(), run.fileFolder + fileName);
}

void sendWebScript(UploadContext& run, SqlScript script, const std::string& traceFile) {
  run.c.ZSQLProcessor1.execute(std::move(script));
  // If execute throws, this delete is skipped, so the trace file stays.
  if (!traceFile.empty()) deleteFile(run.fileFolder + traceFile);
}
