/*
 * Keeps the run journal as escaped tab-separated lines and renders it as an aligned table.
 * appendJournal writes one record a line through escaped, and readJournal reads lines back through
 * splitTabs and unescaped, skipping the header and any line without nine fields. JournaledShell
 * passes every Shell call on to its inner shell while building records: beginStage closes the open
 * stage as "hotovo" and opens the next, stageRows counts rows into both the stage and the run, and
 * finish closes the last stage and appends the run's own record. Error texts pass through
 * withoutSecrets before they are written, and a failed write is kept as text instead of thrown.
 */
#include "app/journal.h"

#include <fstream>
#include <map>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/platform.h"
#include "upload/upload_run.h"

namespace {

// readJournal skips lines equal to this text, so the header handed to appendToOwnerOnlyFile must
// stay exactly this string.
const char* const kHeader = "run\tstart\tend\tico\toperation\tstage\trows\tresult\terror";

// Each special character becomes a two-character escape, so a record stays on one line with
// exactly eight raw tabs; a backslash is doubled, so "C:\temp" is written as "C:\\temp" and reads
// back unchanged instead of turning into a tab.
std::string escaped(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Undoes escaped: "\t", "\n" and "\r" give the control characters, and any other escaped character
// is taken as it stands ("\\" gives one backslash, "\x" gives "x").
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// Starts with one empty field, so a line with n tabs gives n + 1 fields, and "a\t\tb" gives "a",
// "", "b"; escaped tabs are not raw tabs and do not split.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// Characters of a UTF-8 text, for aligning columns.
size_t width(const std::string& text) {
  // Counts only the bytes that are not UTF-8 continuation bytes (bits 10xxxxxx), so "řádků", eight
  // bytes, has width 5.
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Only ever adds spaces; a text already `to` characters wide or wider comes back uncut.
std::string padded(const std::string& text, size_t to) {
  const size_t w = width(text);
  return w >= to ? text : text + std::string(to - w, ' ');
}

// Each run of line breaks becomes one space (none at the start), and trailing spaces are trimmed,
// so "a\r\nb\n" gives "a b" for the table's one-line error column.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string nowText() { return dateTimeLiteral(localNow()); }

std::string stateFolder() { return userStateDirectory() + "lunvera"; }

}  // namespace

std::string stateDirectory() {
  const std::string dir = stateFolder();
  makeOwnerOnlyFolder(dir);
  return dir;
}

std::string journalPath() {
  try {
    return stateDirectory() + "/journal.tsv";
  } catch (const AppError&) {
    // The folder cannot be made: appending then fails with the file's own error, which the caller reports.
    return stateFolder() + "/journal.tsv";
  }
}

void appendJournal(const std::string& path, const JournalRecord& r) {
  const std::string fields[] = {r.run,    r.start, r.end, r.ico, r.operation, r.stage, std::to_string(r.rows),
                                r.result, r.error};
  std::string text;
  // Fields go in kHeader's order, rows as a decimal number, each escaped and joined by single
  // tabs; readJournal's nine-field check depends on this.
  for (size_t i = 0; i < std::size(fields); ++i) text += (i ? "\t" : "") + escaped(fields[i]);
  text += "\n";
  appendToOwnerOnlyFile(path, std::string(kHeader) + "\n", text);
}

std::vector<JournalRecord> readJournal(const std::string& path) {
  std::vector<JournalRecord> records;
  // A missing or unreadable file leaves the stream failed, so the loop never runs and no records
  // are returned.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line == kHeader) continue;
    const std::vector<std::string> f = splitTabs(line);
    // A line with any other field count, such as a partial line, is skipped rather than misread.
    if (f.size() != 9) continue;
    JournalRecord r;
    r.run = unescaped(f[0]);
    r.start = unescaped(f[1]);
    r.end = unescaped(f[2]);
    r.ico = unescaped(f[3]);
    r.operation = unescaped(f[4]);
    r.stage = unescaped(f[5]);
    // A rows field that is not a number reads as 0.
    r.rows = std::strtol(f[6].c_str(), nullptr, 10);
    r.result = unescaped(f[7]);
    r.error = unescaped(f[8]);
    records.push_back(std::move(r));
  }
  return records;
}

std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns) {
  // Runs in the order they started, each with its stages and its own record (if it was written).
  struct Run {
    std::vector<const JournalRecord*> stages;
    const JournalRecord* own = nullptr;
  };
  std::vector<std::string> order;
  std::map<std::string, Run> runs;
  // A record with an empty stage becomes its run's own record (a later duplicate replaces an
  // earlier one); all the others are its stages, in file order.
  for (const JournalRecord& r : records) {
    auto [it, added] = runs.try_emplace(r.run);
    if (added) order.push_back(r.run);
    if (r.stage.empty())
      it->second.own = &r;
    else
      it->second.stages.push_back(&r);
  }
  // A negative lastRuns keeps every run. Otherwise only the last ones are kept: five runs with
  // lastRuns 2 keep the fourth and fifth, and lastRuns 0 leaves only the header row.
  if (lastRuns >= 0 && order.size() > static_cast<size_t>(lastRuns)) order.erase(order.begin(), order.end() - lastRuns);

  std::vector<std::vector<std::string>> rows;
  rows.push_back({"začátek", "konec", "ICO", "operace", "řádků", "výsledek", "chyba"});
  for (const std::string& id : order) {
    const Run& run = runs[id];
    // Every run in `runs` came from at least one record, so a run without its own record has a
    // stage, and front() has an element.
    const JournalRecord* first = run.own ? run.own : run.stages.front();
    if (run.own)
      rows.push_back({first->start, first->end, first->ico, first->operation, std::to_string(first->rows),
                      first->result, oneLine(first->error)});
    else
      rows.push_back({first->start, "", first->ico, first->operation, "", "nedokončeno", ""});
    for (const JournalRecord* s : run.stages)
      rows.push_back({s->start, s->end, "", "  " + s->stage, std::to_string(s->rows), s->result, oneLine(s->error)});
  }

  // Widths are measured in characters over all rows, the header included, so the padding below is
  // never negative.
  std::vector<size_t> widths(7, 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // The rows column is right-aligned, the error column is not padded.
      if (c == 4)
        line += std::string(widths[c] - width(row[c]), ' ') + row[c];
      else
        line += c + 1 == row.size() ? row[c] : padded(row[c], widths[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  return table;
}

std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    // The search resumes just past the inserted "***", so the secret "pw" turns "pw pw" into "***
    // ***".
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  // MySQL quotes the statement from the failing point on: "near '<statement text>' at line N".
  const std::string near = "near '";
  for (size_t at = text.find(near); at != std::string::npos; at = text.find(near, at + near.size())) {
    const size_t from = at + near.size();
    size_t to = text.rfind("' at line ");
    if (to == std::string::npos || to < from) to = text.rfind('\'');
    if (to == std::string::npos || to < from) to = text.size();
    text.replace(from, to - from, "...");
  }
  return text;
}

// The run id is the digits of the start time ("yyyy-mm-dd hh:nn:ss" gives yyyymmddhhnnss), then
// "-" and the process id; every stage record repeats it.
JournaledShell::JournaledShell(Shell& inner, std::string path, std::string ico, std::string operation,
                               std::vector<std::string> secrets)
    : inner_(inner), path_(std::move(path)), secrets_(std::move(secrets)) {
  run_.start = nowText();
  std::string id;
  for (char c : run_.start)
    if (c >= '0' && c <= '9') id += c;
  run_.run = id + "-" + std::to_string(processId());
  run_.ico = std::move(ico);
  run_.operation = std::move(operation);
}

BoxAnswer JournaledShell::messageBox(BoxKind kind, const std::string& text) {
  // Only the first error box is remembered, and finish uses it as the run's error when it is given
  // none; the inner shell still shows every box.
  if (kind == BoxKind::Error && boxError_.empty()) boxError_ = text;
  return inner_.messageBox(kind, text);
}

void JournaledShell::beginStage(const std::string& name) {
  // Starting a stage ends the open one as done, so finish only ever closes the last stage, with
  // the run's result.
  closeStage("hotovo", "");
  stage_ = JournalRecord{};
  stage_.run = run_.run;
  stage_.start = nowText();
  stage_.ico = run_.ico;
  stage_.operation = run_.operation;
  stage_.stage = name;
  inner_.beginStage(name);
}

// The run's record gets the sum of every count reported, while the stage's record gets the last
// one.
void JournaledShell::stageRows(int rows) {
  stage_.rows = rows;
  run_.rows += rows;
  inner_.stageRows(rows);
}

void JournaledShell::closeStage(const std::string& result, const std::string& error) {
  // An empty stage name means no stage is open, so closing twice, or before any beginStage, writes
  // nothing.
  if (stage_.stage.empty()) return;
  stage_.end = nowText();
  stage_.result = result;
  stage_.error = error;
  try {
    appendJournal(path_, stage_);
  } catch (const AppError& e) {
    // Only the first write failure is kept, converted from Windows-1250 to UTF-8, and the run
    // carries on.
    if (writeError_.empty()) writeError_ = utf8FromCp1250(e.message());
  }
  stage_.stage.clear();
}

std::string JournaledShell::finish(const std::string& error, std::string* journalError) {
  // An explicit error wins over a remembered error box; with neither, the run is "hotovo".
  const std::string cause = error.empty() ? boxError_ : error;
  std::string result = "hotovo";
  // Only the exact text of unreadChangesText() means the upload was refused ("odmítnuto"); any
  // other error is "chyba".
  if (!cause.empty()) result = cause == unreadChangesText() ? "odmítnuto" : "chyba";
  // Secrets are cut while the text is still Windows-1250, the encoding the secrets come in, and
  // only then is it converted to UTF-8.
  const std::string text = utf8FromCp1250(withoutSecrets(cause, secrets_));
  // The last open stage gets the same result and error as the run.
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
  return result;
}
