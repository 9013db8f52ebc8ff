#include "import/import_record.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "base/whole_file.h"
#include "db/blocked_import.h"
#include "import/import_messages.h"

namespace {

// The first and the last line of a batch file: a file without the last one was cut short while it was written.
// Files of the first format carry no canteen counts and cannot be checked.
const char* const kBatchHead = "lunvera-import-batch 2";
const char* const kOldBatchHead = "lunvera-import-batch 1";
const char* const kBatchEnd = "end";

// The fields of one line cut at tabs and unescaped; false when an escape is unknown.
bool splitFields(const std::string& line, std::vector<std::string>& fields) {
  fields.assign(1, "");
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\') {
      if (++i == line.size()) return false;
      const char e = line[i];
      if (e == '\\')
        fields.back() += '\\';
      else if (e == 't')
        fields.back() += '\t';
      else if (e == 'n')
        fields.back() += '\n';
      else if (e == 'r')
        fields.back() += '\r';
      else
        return false;
    } else {
      fields.back() += c;
    }
  }
  return true;
}

bool isNumber(const std::string& text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Writes `text` as the whole of the owner-only file `path`.
void writeWhole(const std::string& path, const std::string& text) {
  std::FILE* f = createOwnerOnlyFile(path);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !written) throw AppError::fileCreate(path, written ? errno : error);
}

// Removes `path` when it is there; one that stays stops the run, since the next import would take it up again.
void removeRecordFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(nativePath(path), error);
  if (error && error != std::errc::no_such_file_or_directory) throw recordNotRemovable(path, error.message());
}

// One batch line as a change; false when a field is missing or not of its kind.
bool changeOfLine(const std::string& line, RecordedChange& change) {
  std::vector<std::string> fields;
  if (!splitFields(line, fields) || fields.size() != 11 || !isNumber(fields[0], 20) || !isNumber(fields[10], 9))
    return false;
  change.ident = fields[0];
  for (size_t v = 0; v < 9; ++v) change.values[v] = fields[v + 1];
  change.before = std::stoi(fields[10]);
  // The values go into statements and comparisons as the import made them: dates in their literal forms.
  return dateLiteral(parseDateTimeLiteral(change.values[2])) == change.values[2] &&
         dateTimeLiteral(parseDateTimeLiteral(change.values[7])) == change.values[7] &&
         (change.values[8] == "i" || change.values[8] == "m");
}

RecordedBatch unreadable(std::string fault) {
  RecordedBatch batch;
  batch.state = RecordState::Unreadable;
  batch.fault = std::move(fault);
  return batch;
}

// The batch in `text`; None when it was cut short while it was written.
RecordedBatch parseBatch(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(text.substr(from, end - from));
  const std::string head = lines.empty() ? text.substr(0, text.find('\n')) : lines.front();
  if (head == kOldBatchHead) return unreadable(recordFaultOldVersion());
  const bool cutShort = from != text.size() || lines.empty() || lines.back() != kBatchEnd;
  if (cutShort && std::string(kBatchHead).rfind(head, 0) == 0) return {};
  if (head != kBatchHead || cutShort || lines.size() < 3) return unreadable(recordFaultDamaged());
  RecordedBatch batch;
  batch.state = RecordState::Sending;
  batch.changes.resize(lines.size() - 2);
  for (size_t i = 1; i + 1 < lines.size(); ++i)
    if (!changeOfLine(lines[i], batch.changes[i - 1])) return unreadable(recordFaultDamaged());
  return batch;
}

}  // namespace

RecordedBatch ImportRecord::read() const {
  if (stem_.empty()) return {};
  const std::string path = batchPath();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(nativePath(path), error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (status.type() != std::filesystem::file_type::regular) return unreadable(recordFaultNotAFile());
  int readError = 0;
  const std::optional<std::string> text = tryReadWholeFile(path, &readError);
  if (!text) return unreadable(recordFaultCannotRead(std::strerror(readError)));
  RecordedBatch batch = parseBatch(*text);
  if (batch.state == RecordState::Sending && isExistingFile(stem_ + ".prevzato")) batch.state = RecordState::Accepted;
  return batch;
}

void ImportRecord::recordSending(const std::vector<RecordedChange>& changes) const {
  if (stem_.empty()) return;
  // The mark of an earlier batch goes first: it must never stand beside this one.
  removeRecordFile(stem_ + ".prevzato");
  std::string text = std::string(kBatchHead) + "\n";
  for (const RecordedChange& change : changes) {
    text += change.ident;
    for (const std::string& value : change.values) text += "\t" + tabFieldEscaped(value);
    text += "\t" + std::to_string(change.before) + "\n";
  }
  text += std::string(kBatchEnd) + "\n";
  writeWhole(batchPath(), text);
}

void ImportRecord::recordAccepted() const {
  if (stem_.empty()) return;
  writeWhole(stem_ + ".prevzato", "");
}

void ImportRecord::clear() const {
  if (stem_.empty()) return;
  // The batch first: a mark left alone means nothing.
  removeRecordFile(batchPath());
  removeRecordFile(stem_ + ".prevzato");
}

void ImportRecord::recordBlocked(const std::string& lines) const {
  if (stem_.empty()) return;
  writeWhole(blockedImportFile(stem_), lines);
}

void ImportRecord::clearBlocked() const {
  if (stem_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(nativePath(blockedImportFile(stem_)), ignored);
}

std::string ImportRecord::blocked() const { return readBlockedImport(stem_); }
