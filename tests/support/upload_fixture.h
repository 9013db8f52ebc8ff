#pragma once
// What the upload tests share: a temporary working directory for the trace files, a fresh web database and a
// fresh TDS test server per test, the components on both, and a RecordingShell for the run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/components.h"
#include "shell/run_context.h"
#include "support/files.h"
#include "support/recording_shell.h"
#include "support/scoped_work_dir.h"
#include "support/tds_server.h"
#include "support/web_server.h"

/// Names of the files in the working directory, sorted.
std::vector<std::string> workDirFiles();

class UploadTest : public ::testing::Test {
 protected:
  UploadTest() = default;
  /// The web database in the MariaDB server of folder `webServerDir` instead of the run's shared one.
  explicit UploadTest(const std::string& webServerDir) : web(webServerDir) {}

  /// Loads `webSql` (MariaDB, UTF-8) into the web database, starts the canteen server with `canteenSql`
  /// (T-SQL, UTF-8, batches separated by GO lines) and creates the components on both.
  void start(const std::string& webSql, const std::string& canteenSql);

  /// Runs uploadRun for `context`; returns the message (UTF-8) of the AppError that ended it, "" when it returned
  /// normally.
  std::string runUpload();

  /// The statements the run sent on the web connection, UTF-8, from the pre-check query on: the logged
  /// requests cut back into statements, without the connection's packet-limit query and the run's query of the
  /// web tables' column widths.
  std::vector<std::string> webStatements();
  /// The canteen batches of the run, UTF-8, from its first "select" on, with each marking time literal
  /// ('yyyy-mm-ddThh:nn:ss.fff', the canteen's clock) shown as '<time>'. Read them before querying the canteen.
  std::vector<std::string> canteenBatches();
  /// The canteen batches cut back into statements, without the "SET XACT_ABORT ON" that opens a marking batch.
  std::vector<std::string> canteenStatements();

  /// The trace file's lines, in UTF-8 (loaded as the script runner loads it).
  std::vector<std::string> traceFile(const std::string& name);

  void TearDown() override;

  ScopedWorkDir workDir;
  WebDb web;
  std::unique_ptr<TdsServer> canteen;
  RecordingShell shell;
  /// What the run is for: the sample school, the trace files in the working directory.
  RunContext context{"60418273"};
  std::unique_ptr<Components> c;
};
