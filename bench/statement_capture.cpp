#include "bench/statement_capture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/cp1250.h"
#include "db/connection.h"

namespace {

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

CaptureSummary captureWebStatements(const WebSettings& server, unsigned long threadId, const std::string& outPath) {
  WebConnection connection(server);
  // A statement as long as the log's argument column allows may have been cut (MEDIUMTEXT: 16 MB).
  const ResultSet column = connection.execute(
      "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='mysql' AND "
      "TABLE_NAME='general_log' AND COLUMN_NAME='argument'");
  if (column.cells.empty()) throw std::runtime_error("mysql.general_log has no column argument");
  const size_t limit = std::stoull(column.cells[0]);
  // The connection reads in cp1250, so each argument comes back as the bytes the program sent.
  const ResultSet rows = connection.execute(
      "SELECT argument FROM mysql.general_log WHERE command_type='Query' AND thread_id=" + std::to_string(threadId));
  CaptureSummary summary;
  std::string script;
  for (const std::string& statement : rows.cells) {
    if (statement.size() >= limit)
      throw std::runtime_error("a web statement reached the length limit of the general log and may be cut");
    if (statement.find(webDelimiter) != std::string::npos)
      throw std::runtime_error("a web statement holds the replay delimiter");
    ++summary.statements;
    summary.bytes += statement.size();
    summary.largest = std::max(summary.largest, statement.size());
    script += statement;
    script += webDelimiter;
    script += '\n';
  }
  writeFile(outPath, script);
  return summary;
}

CaptureSummary captureCanteenBatches(const std::string& logPath, const std::string& outPath) {
  std::ifstream in(logPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + logPath);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CaptureSummary summary;
  std::string script;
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
    ++summary.statements;
    summary.bytes += programBytes;
    summary.largest = std::max(summary.largest, programBytes);
    script += batch;
    script += "\ngo\n";
  }
  writeFile(outPath, script);
  return summary;
}
