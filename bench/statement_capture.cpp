#include "bench/statement_capture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/cp1250.h"
#include "db/statement_splitter.h"
#include "db/web_connection.h"

namespace {

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Whether the statement is a query whose rows the program reads: those stay requests of their own.
bool returnsRows(std::string_view statement) {
  std::string word;
  for (const char c : statement) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return word == "select" || word == "show";
}

// Collects statements into requests: runs of statements without rows joined by `separator` up to `limit`
// bytes, each query (and each statement with a comment) alone; every request is followed by `end`.
class Batcher {
 public:
  Batcher(Dialect dialect, std::string separator, std::string end, size_t limit)
      : dialect_(dialect), separator_(std::move(separator)), end_(std::move(end)), limit_(limit) {}

  void add(const std::string& statement) {
    const bool alone = returnsRows(statement) || hasComment(statement, dialect_);
    if (!run_.empty() && (alone || run_.size() + separator_.size() + statement.size() > limit_)) flush();
    if (alone) {
      out_ += statement + end_;
      return;
    }
    if (!run_.empty()) run_ += separator_;
    run_ += statement;
  }
  std::string finish() {
    flush();
    return std::move(out_);
  }

 private:
  void flush() {
    if (run_.empty()) return;
    out_ += run_ + end_;
    run_.clear();
  }

  Dialect dialect_;
  std::string separator_, end_;
  size_t limit_;
  std::string run_, out_;
};

}  // namespace

CaptureSummary captureWebStatements(const WebSettings& server, unsigned long threadId, const std::string& outPath) {
  WebConnection connection(server);
  // A request as long as the log's argument column allows may have been cut (MEDIUMTEXT: 16 MB).
  const ResultSet column = connection.execute(
      "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='mysql' AND "
      "TABLE_NAME='general_log' AND COLUMN_NAME='argument'");
  if (column.cells.empty()) throw std::runtime_error("mysql.general_log has no column argument");
  const size_t limit = std::stoull(column.cells[0]);
  // The connection reads in cp1250, so each argument comes back as the bytes the program sent.
  const ResultSet rows = connection.execute(
      "SELECT argument FROM mysql.general_log WHERE command_type='Query' AND thread_id=" + std::to_string(threadId));
  const std::string end = std::string(webDelimiter) + "\n";
  Batcher scripts(Dialect::Web, ";", end, connection.requestLimit());
  CaptureSummary summary;
  std::string perStatement;
  for (const std::string& request : rows.cells) {
    if (request.size() >= limit)
      throw std::runtime_error("a web request reached the length limit of the general log and may be cut");
    if (request.find(webDelimiter) != std::string::npos)
      throw std::runtime_error("a web request holds the replay delimiter");
    ++summary.requests;
    summary.bytes += request.size();
    summary.largest = std::max(summary.largest, request.size());
    for (const std::string& statement : splitStatements(request, Dialect::Web)) {
      ++summary.statements;
      perStatement += statement + end;
      scripts.add(statement);
    }
  }
  writeFile(outPath, perStatement);
  writeFile(outPath + ".scripts", scripts.finish());
  return summary;
}

CaptureSummary captureCanteenBatches(const std::string& logPath, const std::string& outPath) {
  std::ifstream in(logPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + logPath);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string end = "\ngo\n";
  Batcher scripts(Dialect::Canteen, ";\r\n", end, std::string::npos / 2);
  CaptureSummary summary;
  std::string perStatement;
  size_t at = 0;
  while (at < log.size()) {
    // "=== batch N conn C bytes B ===\n", B bytes, "\n"
    const size_t lineEnd = log.find('\n', at);
    const size_t bytesAt = log.find(" bytes ", at);
    if (lineEnd == std::string::npos || bytesAt == std::string::npos || bytesAt > lineEnd)
      throw std::runtime_error("unexpected line in " + logPath);
    const size_t length = std::stoul(log.substr(bytesAt + 7, lineEnd - bytesAt - 7));
    const std::string_view batch(log.data() + lineEnd + 1, length);
    at = lineEnd + 1 + length + 1;
    // The program's texts are Windows-1250, one byte per character.
    const size_t programBytes = cp1250FromUtf8(batch).size();
    ++summary.requests;
    summary.bytes += programBytes;
    summary.largest = std::max(summary.largest, programBytes);
    // UTF-8 continuation bytes never look like quotes or ";", so the batch is cut as the program cut it.
    for (const std::string& statement : splitStatements(batch, Dialect::Canteen)) {
      if (statement == "SET XACT_ABORT ON") continue;
      ++summary.statements;
      perStatement += statement + end;
      scripts.add(statement);
    }
  }
  writeFile(outPath, perStatement);
  writeFile(outPath + ".scripts", scripts.finish());
  return summary;
}
