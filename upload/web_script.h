#pragma once
// Sending a stage's web script: through `ZSQLProcessor1`, with the operator's copy of it in its trace file while
// it runs. After a failure the trace file stays, holding the script that failed.

#include <string>

class SqlScript;
struct UploadContext;

/// Writes `script` as the trace file `fileName` in `run.fileFolder` (owner-only: it can hold passwords).
void saveTrace(const UploadContext& run, const SqlScript& script, const std::string& fileName);
/// Sends `script` on the web database through `ZSQLProcessor1`, then deletes its trace file `traceFile` in
/// `run.fileFolder` when it has one ("" for none).
void sendWebScript(UploadContext& run, SqlScript script, const std::string& traceFile = "");
