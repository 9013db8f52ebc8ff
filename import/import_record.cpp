#include "import/import_record.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/error.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "base/whole_file.h"
#include "db/blocked_import.h"

namespace {

// The first and the last line of a batch file: a file without both was cut short while it was written.
const char* const kBatchHead = "lunvera-import-batch 1";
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

bool isNumber(const std::string& text) {
  if (text.empty() || text.size() > 20) return false;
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

void removeFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(nativePath(path), ignored);
}

// The batch on file; false when there is none or it is not whole.
bool readBatch(const std::string& path, std::vector<RecordedChange>& changes) {
  const std::optional<std::string> whole = tryReadWholeFile(path);
  if (!whole) return false;
  const std::string& text = *whole;
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find('\n', from);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  if (lines.size() < 3 || lines.front() != kBatchHead || lines.back() != kBatchEnd) return false;
  changes.clear();
  std::vector<std::string> fields;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!splitFields(lines[i], fields) || fields.size() != 10 || !isNumber(fields[0])) return false;
    RecordedChange change;
    change.ident = fields[0];
    for (size_t v = 0; v < 9; ++v) change.values[v] = fields[v + 1];
    changes.push_back(std::move(change));
  }
  return true;
}

}  // namespace

RecordState ImportRecord::state() const {
  if (stem_.empty()) return RecordState::None;
  std::vector<RecordedChange> batch;
  if (!readBatch(stem_ + ".zmeny", batch)) return RecordState::None;
  return isExistingFile(stem_ + ".prevzato") ? RecordState::Accepted : RecordState::Sending;
}

std::vector<RecordedChange> ImportRecord::changes() const {
  std::vector<RecordedChange> batch;
  if (stem_.empty() || !readBatch(stem_ + ".zmeny", batch)) return {};
  return batch;
}

void ImportRecord::recordSending(const std::vector<RecordedChange>& changes) const {
  if (stem_.empty()) return;
  // The mark of an earlier batch goes first: it must never stand beside this one.
  removeFile(stem_ + ".prevzato");
  std::string text = std::string(kBatchHead) + "\n";
  for (const RecordedChange& change : changes) {
    text += change.ident;
    for (const std::string& value : change.values) text += "\t" + tabFieldEscaped(value);
    text += "\n";
  }
  text += std::string(kBatchEnd) + "\n";
  writeWhole(stem_ + ".zmeny", text);
}

void ImportRecord::recordAccepted() const {
  if (stem_.empty()) return;
  writeWhole(stem_ + ".prevzato", "");
}

void ImportRecord::clear() const {
  if (stem_.empty()) return;
  // The batch first: a mark left alone means nothing.
  removeFile(stem_ + ".zmeny");
  removeFile(stem_ + ".prevzato");
}

void ImportRecord::recordBlocked(const std::string& lines) const {
  if (stem_.empty()) return;
  writeWhole(blockedImportFile(stem_), lines);
}

void ImportRecord::clearBlocked() const {
  if (stem_.empty()) return;
  removeFile(blockedImportFile(stem_));
}

std::string ImportRecord::blocked() const { return readBlockedImport(stem_); }
