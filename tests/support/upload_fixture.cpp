/*
 * Implements the UploadTest fixture helpers. start loads the web data, starts the canteen server
 * and creates the components. runUpload runs the upload and turns an ending AppError into its
 * UTF-8 message. The statement getters read back what the run sent to each side, skipping
 * connection setup before the run's first query. start has to be called before the other helpers,
 * which dereference c and canteen.
 */
#include "upload_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/trace_file.h"
#include "support/requests.h"
#include "upload/upload_context.h"
#include "upload/upload_run.h"

std::vector<std::string> workDirFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void UploadTest::start(const std::string& webSql, const std::string& canteenSql) {
  if (!webSql.empty()) web.exec(webSql);
  canteen = std::make_unique<TdsServer>(canteenSql);
  c = std::make_unique<Components>(web.settings(), canteen->settings());
}

std::string UploadTest::runUpload() {
  try {
    uploadRun(shell, *c, context);
  } catch (const AppError& error) {
    return utf8FromCp1250(error.message());
  }
  return "";
}

std::vector<std::string> UploadTest::webStatements() {
  std::vector<std::string> statements;
  bool started = false;
  const std::vector<std::string> requests = web.statementsOf(c->ZConnection1.threadId());
  const std::string widths = webWidthsQuery(uploadWebTables());
  for (const std::string& statement : statementsOfRequests(requests, Dialect::Web)) {
    // Statements before the first "select * from skola" are skipped; the packet-limit and width
    // queries are dropped wherever they appear after it.
    started = started || statement.rfind("select * from skola", 0) == 0;
    if (started && statement != packetLimitQuery && statement != widths)
      statements.push_back(utf8FromCp1250(statement));
  }
  return statements;
}

std::vector<std::string> UploadTest::canteenBatches() {
  std::vector<std::string> batches;
  bool started = false;
  // Matches a quoted 'yyyy-mm-ddThh:nn:ss.fff' literal, so expected batches do not depend on the
  // canteen's clock.
  static const std::regex stamp(R"('\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}')");
  for (const std::string& batch : canteen->batches()) {
    // Earlier batches, such as the `use` that dbuse sends, are skipped; after the first one
    // starting with "select", every batch is kept.
    started = started || batch.rfind("select", 0) == 0;
    if (started) batches.push_back(std::regex_replace(batch, stamp, "'<time>'"));
  }
  return batches;
}

std::vector<std::string> UploadTest::canteenStatements() {
  std::vector<std::string> statements;
  for (std::string& statement : statementsOfRequests(canteenBatches(), Dialect::Canteen))
    if (statement != "SET XACT_ABORT ON") statements.push_back(std::move(statement));
  return statements;
}

std::vector<std::string> UploadTest::traceFile(const std::string& name) {
  std::vector<std::string> lines = loadSavedLines(name);
  for (std::string& line : lines) line = utf8FromCp1250(line);
  return lines;
}

// gtest calls this after every test, failed ones included.
void UploadTest::TearDown() { setClockForTesting(-1); }
