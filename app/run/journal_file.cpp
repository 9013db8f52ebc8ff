/*
 * Writes and reads the tab-separated journal. appendJournal escapes each field and appends one
 * line; readJournal splits each line on tabs and undoes the escapes. Records in the older
 * nine-field form are read too.
 */
#include "app/run/journal_file.h"

#include "base/platform.h"
#include "base/text_utils.h"
#include "base/whole_file.h"

namespace {

const char* const kHeader = "run\tstart\tend\tico\toperation\tstage\trows\tresult\terror\tfile";
// The header of journals written before the field "file"; their records have one field less.
const char* const kHeaderWithoutFile = "run\tstart\tend\tico\toperation\tstage\trows\tresult\terror";

std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    // Any other escaped character stands for itself, so "\\" reads as one backslash and "a\tb"
    // reads as a, tab, b.
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
  // The list starts with one field, so an empty line gives a single empty field, and the
  // field-count check then skips it.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

}  // namespace

void appendJournal(const std::string& path, const JournalRecord& r) {
  const std::string fields[] = {r.run,    r.start, r.end, r.ico, r.operation, r.stage, std::to_string(r.rows),
                                r.result, r.error, r.file};
  std::string text;
  for (size_t i = 0; i < std::size(fields); ++i) text += (i ? "\t" : "") + tabFieldEscaped(fields[i]);
  text += "\n";
  // The header is passed apart from the record, so it goes in only when the file is new or empty.
  appendToOwnerOnlyFile(path, std::string(kHeader) + "\n", text);
}

std::vector<JournalRecord> readJournal(const std::string& path) {
  std::vector<JournalRecord> records;
  // No journal yet, or one that cannot be read, has no records.
  for (const std::string& line : splitLines(tryReadWholeFile(path).value_or(""))) {
    if (line == kHeader || line == kHeaderWithoutFile) continue;
    const std::vector<std::string> f = splitTabs(line);
    // Nine fields is the form written before "file" existed; any other count is not a record.
    if (f.size() != 9 && f.size() != 10) continue;
    JournalRecord r;
    r.run = unescaped(f[0]);
    r.start = unescaped(f[1]);
    r.end = unescaped(f[2]);
    r.ico = unescaped(f[3]);
    r.operation = unescaped(f[4]);
    r.stage = unescaped(f[5]);
    // A count that is not a number reads as 0.
    r.rows = std::strtol(f[6].c_str(), nullptr, 10);
    r.result = unescaped(f[7]);
    r.error = unescaped(f[8]);
    if (f.size() == 10) r.file = unescaped(f[9]);
    records.push_back(std::move(r));
  }
  return records;
}
