#include "import/change_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/text_utils.h"
#include "db/column_widths.h"
#include "db/components.h"
#include "db/school_row.h"
#include "db/sql_literal.h"
#include "db/sql_script.h"
#include "import/change_protocol.h"
#include "import/import_messages.h"
#include "import/import_record.h"
#include "shell/run_context.h"
#include "shell/shell.h"

namespace {

using Batch = std::vector<RecordedChange>;

// SQL Server takes at most this many rows in one VALUES list (error 10738 beyond).
constexpr int kRowsPerInsert = 1000;

// The web's text columns of a change with their places among the INSERT's values (the ICO, at 0, is the settings').
constexpr std::array<std::pair<const char*, size_t>, 5> kTextColumns = {
    {{"ID", 1}, {"SKUPINA", 3}, {"JIDLO", 4}, {"OBJ_P", 5}, {"OBJ_N", 6}}};

std::string unreadCondition(const std::string& ico) { return "WHERE precteno is null and ICO=" + webText(ico); }

// The read-mark statement of one change.
std::string readMarkStatement(const std::string& ident) {
  return "UPDATE zmeny SET precteno=@ted WHERE ident=" + ident;
}

std::string schoolStampStatement(const std::string& ico) {
  return "UPDATE skola SET precteno=@ted WHERE ICO=" + webText(ico);
}

// Refuses a school the web has no `skola` row for, before the protocol and the changes are written.
void requireSchoolRow(Components& c, const RunContext& context) {
  if (!readSchoolRow(c.ZQuery1, context.ico)) throw AppError::unknownSchool(context.ico, context.settingsPath);
}

// Stamps only the school row: the web then counts the school as read up to now.
void stampSchoolOnly(Shell& shell, Components& c, const RunContext& context, const ImportRecord& record) {
  SqlScript script = webScript(true);
  script.add(schoolStampStatement(context.ico));
  script.add("commit");
  c.ZSQLProcessor1.execute(std::move(script));
  record.clearBlocked();
  shell.messageBox(BoxKind::Information, OperatorMessage::NoChanges);
}

// The current change as the canteen INSERT carries it: its values as texts, before quoting.
RecordedChange changeOf(const std::string& ico, const Query& row) {
  RecordedChange change;
  change.ident = row.asString("ident");
  change.values = {ico,
                   row.asString("ID"),
                   dateLiteral(row.asDateTime("DATUM")),
                   row.asString("SKUPINA"),
                   row.asString("JIDLO"),
                   row.asString("OBJ_P"),
                   row.asString("OBJ_N"),
                   dateTimeLiteral(row.asDateTime("DATCAS")),
                   row.isNull("TYP") ? "i" : "m"};
  return change;
}

// Marks an earlier import's `changes` read on the web, in one transaction and with one time; each stamp names
// the school too, so a record can never mark another school's change.
void markRead(Components& c, const std::string& ico, const Batch& changes) {
  SqlScript script = webScript(true);
  script.reserve(changes.size() + 3);
  for (const RecordedChange& change : changes) script.add(readMarkStatement(change.ident) + " and ICO=" + webText(ico));
  script.add("commit");
  c.ZSQLProcessor1.execute(std::move(script));
}

// How many of a batch's changes the canteen view holds.
enum class InCanteen { All, None, Some };

// One canteen row or change as a key: its nine values, trailing blanks dropped (the canteen reads text without
// them), each preceded by its length.
std::string rowKey(const std::array<std::string, 9>& values) {
  std::string key;
  for (const std::string& value : values) {
    const std::string_view v = std::string_view(value).substr(0, value.find_last_not_of(' ') + 1);
    key += std::to_string(v.size()) + ":" + std::string(v);
  }
  return key;
}

// How many rows of dba.kqzmeny hold each of the batch's sets of values: the school's rows within the batch's
// change times, counted by rowKey. REQUIRES: `changes` not empty, their values as the import makes them.
std::map<std::string, int> canteenCounts(Components& c, const std::string& ico, const Batch& changes) {
  std::string first = changes.front().values[7], last = first;
  for (const RecordedChange& change : changes) {
    first = std::min(first, change.values[7]);
    last = std::max(last, change.values[7]);
  }
  Query& query = c.ZQuery22;
  query.openSql({"select * from dba.kqzmeny WHERE ICO=" + canteenText(ico) + " and DATCAS>=" + canteenText(first) +
                 " and DATCAS<=" + canteenText(last)});
  std::map<std::string, int> counts;
  for (query.first(); !query.eof(); query.next())
    ++counts[rowKey({query.asString("ICO"), query.asString("ID"), dateLiteral(query.asDateTime("DATUM")),
                     query.asString("SKUPINA"), query.asString("JIDLO"), query.asString("OBJ_P"),
                     query.asString("OBJ_N"), dateTimeLiteral(query.asDateTime("DATCAS")), query.asString("TYP")})];
  query.close();
  return counts;
}

// Notes in each change how many rows with its values dba.kqzmeny holds before the batch is sent.
void countBefore(Components& c, const std::string& ico, Batch& changes) {
  const std::map<std::string, int> counts = canteenCounts(c, ico, changes);
  for (RecordedChange& change : changes) {
    const auto count = counts.find(rowKey(change.values));
    change.before = count == counts.end() ? 0 : count->second;
  }
}

// Whether dba.kqzmeny took the batch, told by what it holds now against the counts taken before the batch was
// sent: equal rows that were there before never stand for a change of the batch.
InCanteen findInCanteen(Components& c, const std::string& ico, const Batch& changes) {
  if (changes.empty()) return InCanteen::None;
  std::map<std::string, std::pair<int, int>> expected;  // values -> rows before, changes of the batch
  for (const RecordedChange& change : changes) {
    auto& [before, sent] = expected[rowKey(change.values)];
    before = std::max(before, change.before);
    ++sent;
  }
  const std::map<std::string, int> now = canteenCounts(c, ico, changes);
  bool all = true, none = true;
  for (const auto& [key, counts] : expected) {
    const auto found = now.find(key);
    const int added = (found == now.end() ? 0 : found->second) - counts.first;
    all = all && added >= counts.second;
    none = none && added <= 0;
  }
  return all ? InCanteen::All : none ? InCanteen::None : InCanteen::Some;
}

// What the web holds of a recorded batch.
enum class OnWeb {
  Unread,  // every change is the school's, unread, with the recorded values
  Read,    // every change is the school's, with the recorded values, and read: an earlier run settled it
  Other,   // anything else: the record cannot be trusted
};

OnWeb findOnWeb(Components& c, const std::string& ico, const Batch& changes) {
  std::string idents;
  for (const RecordedChange& change : changes) idents += (idents.empty() ? "" : ",") + change.ident;
  c.ZQuery1.openSql({"select * from zmeny WHERE ICO=" + webText(ico) + " and ident in (" + idents + ");"});
  std::map<std::string, std::pair<std::array<std::string, 9>, bool>> rows;  // ident -> values, read
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next()) {
    RecordedChange row = changeOf(ico, c.ZQuery1);
    rows[row.ident] = {row.values, !c.ZQuery1.isNull("precteno")};
  }
  c.ZQuery1.close();
  size_t read = 0;
  for (const RecordedChange& change : changes) {
    const auto row = rows.find(change.ident);
    if (row == rows.end() || row->second.first != change.values) return OnWeb::Other;
    read += row->second.second ? 1 : 0;
    rows.erase(row);  // an ident recorded twice is not found again
  }
  return read == 0 ? OnWeb::Unread : read == changes.size() ? OnWeb::Read : OnWeb::Other;
}

// Settles the batch an earlier import left on record, before anything else is read, trusting none of it unchecked:
// the web must hold the recorded changes as this school's unread ones, and the canteen more rows with their values
// than it held before they were sent; then they are marked read on the web and not sent again.
void settleRecord(Shell& shell, Components& c, const RunContext& context, const ImportRecord& record) {
  const RecordedBatch recorded = record.read();
  if (recorded.state == RecordState::None) return;
  if (recorded.state == RecordState::Unreadable) throw recordUnusable(record.batchPath(), recorded.fault);
  const Batch& changes = recorded.changes;
  switch (findOnWeb(c, context.ico, changes)) {
    case OnWeb::Read:
      record.clear();  // an earlier run's stamps were committed after all
      return;
    case OnWeb::Other:
      throw recordUnusable(record.batchPath(), recordFaultOtherChanges());
    case OnWeb::Unread:
      break;
  }
  switch (findInCanteen(c, context.ico, changes)) {
    case InCanteen::None:
      record.clear();  // never arrived: this import sends them
      return;
    case InCanteen::Some:
      record.clear();
      throw importAnswerLost();
    case InCanteen::All:
      break;
  }
  shell.beginStage("prevzate-zmeny");
  shell.stageRows(static_cast<int>(changes.size()));
  markRead(c, context.ico, changes);
  record.clear();
  shell.messageBox(BoxKind::Information, acceptedEarlierText(changes.size()));
}

// A change as the operator finds it among the web's changes: "změna 17 (den 5.3.2026, skupina 3.A, jídlo oběd)".
std::string changeName(const RecordedChange& change) {
  return cz("změna ") + change.ident + cz(" (den ") + displayDate(parseDateTimeLiteral(change.values[2])) +
         cz(", skupina ") + change.values[3] + cz(", jídlo ") + change.values[4] + ")";
}

// The unread changes' characters that Windows-1250 lacks. The web link hands such a character over as "?", so the
// web is asked for the changes whose texts gain a "?" in Windows-1250, with those texts in UTF-8 spelt as hex, and
// each text is searched for a character without a Windows-1250 form (a real "?" is not one). Only changes of
// `batch` count: one that came after the batch was read waits for the next import.
std::vector<LostCharacter> findLostCharacters(Components& c, const std::string& ico, const Batch& batch) {
  std::string select = "select ident";
  std::string where;
  for (const auto& [column, value] : kTextColumns) {
    select += std::string(",HEX(CONVERT(") + column + " USING utf8mb4)) as " + column;
    where += std::string(where.empty() ? " and (" : " or ") + "CONVERT(" + column + " USING cp1250) like '%?%'";
  }
  c.ZQuery1.openSql({select + " from zmeny " + unreadCondition(ico) + where + ");"});
  std::map<std::string, std::vector<std::pair<const char*, ForeignCharacter>>> found;
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next())
    for (const auto& [column, value] : kTextColumns) {
      const ForeignCharacter foreign = firstOutsideCp1250(bytesFromHex(c.ZQuery1.asString(column)));
      if (foreign.place != 0) found[c.ZQuery1.asString("ident")].emplace_back(column, foreign);
    }
  c.ZQuery1.close();
  std::vector<LostCharacter> lost;
  for (const RecordedChange& change : batch) {
    const auto entry = found.find(change.ident);
    if (entry == found.end()) continue;
    for (const auto& [column, foreign] : entry->second)
      lost.push_back({changeName(change), column, foreign.place, foreign.codePoint});
  }
  return lost;
}

// Reads the school's unread changes, in the order the web returns them.
Batch readChanges(Shell& shell, Components& c, const std::string& ico) {
  c.ZQuery1.openSql({"select * from zmeny " + unreadCondition(ico) + ";"});
  shell.stageRows(c.ZQuery1.recordCount());
  Batch batch;
  batch.reserve(static_cast<size_t>(c.ZQuery1.recordCount()));
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next()) batch.push_back(changeOf(ico, c.ZQuery1));
  c.ZQuery1.close();
  return batch;
}

// The widths of the canteen view's columns; a canteen out of reach here has been sent nothing.
ColumnWidths canteenWidths(Components& c) {
  try {
    return readCanteenWidths(c.ZQuery22, "dba.kqzmeny");
  } catch (const AppError& error) {
    throw importNothingWritten(error);
  }
}

// Stops the import before anything is written when a text of the batch is too long for its column of the canteen
// view (the canteen would cut it or refuse it) or holds a character Windows-1250 lacks. The reason goes into the
// protocol too, and on record for the upload's refusal; a batch that passes forgets an earlier reason.
void checkChanges(Components& c, const RunContext& context, const ImportRecord& record, const Batch& batch) {
  const ColumnWidths widths = canteenWidths(c);  // FitCheck keeps a reference to it
  FitCheck fit(widths);
  for (const RecordedChange& change : batch) {
    const auto name = [&change] { return changeName(change); };
    fit.check("ICO", change.values[0], name);
    for (const auto& [column, value] : kTextColumns) fit.check(column, change.values[value], name);
  }
  const std::vector<LostCharacter> lost = findLostCharacters(c, context.ico, batch);
  if (fit.misfits().empty() && lost.empty()) {
    record.clearBlocked();
    return;
  }
  const AppError error = changesDoNotFit("dba.kqzmeny", fit.misfits(), lost);
  record.recordBlocked((misfitLines(fit.misfits()) + lostCharacterLines(lost)).substr(1));
  throw error;
}

// The canteen's INSERT as one statement: up to 1,000 changes one INSERT; more, INSERTs of 1,000 rows in one
// transaction, where XACT_ABORT makes any failing row roll back every INSERT before it, so the canteen takes all or
// none. Lines joined by CR LF, each change as nine value lines.
SqlScript canteenInsert(const Batch& batch) {
  const bool chunked = batch.size() > static_cast<size_t>(kRowsPerInsert);
  std::string text;
  text.reserve(batch.size() * 160 + 200);
  const auto line = [&text](std::string_view l) {
    if (!text.empty()) text += "\r\n";
    text += l;
  };
  if (chunked) {
    line("SET XACT_ABORT ON");
    line("BEGIN TRANSACTION");
  }
  for (size_t k = 0; k < batch.size(); ++k) {
    if (k % kRowsPerInsert == 0) {
      line("INSERT INTO dba.kqzmeny");
      line(" ([ICO],[ID],[DATUM],[SKUPINA],");
      line(" [JIDLO],[OBJ_P],[OBJ_N],[DATCAS],[TYP])");
      line("VALUES ");
    } else {
      line(",");
    }
    const std::array<std::string, 9>& values = batch[k].values;
    line("(" + canteenText(values[0]) + ",");
    for (size_t v = 1; v < 8; ++v) line(canteenText(values[v]) + ",");
    line(canteenText(values[8]) + ")");
  }
  if (chunked) line("COMMIT TRANSACTION");
  SqlScript script;
  script.addSpread(std::move(text));
  return script;
}

// The web's stamps of the batch and the school row with one server time, without their commit.
SqlScript readMarkScript(const std::string& ico, const Batch& batch) {
  SqlScript script = webScript(true);
  script.reserve(batch.size() + 4);
  for (const RecordedChange& change : batch) script.add(readMarkStatement(change.ident));
  script.add(schoolStampStatement(ico));
  return script;
}

// The canteen's answer to the INSERT (`error`) was lost: a new connection looks for the batch once. All there, the
// stamps are sent again with their commit; otherwise the import ends, the record kept only when the canteen could
// not be asked.
void recoverLostAnswer(Components& c, const RunContext& context, const ImportRecord& record, const Batch& batch,
                       const AppError& error) {
  InCanteen found = InCanteen::Some;
  try {
    c.ZConnection22.close();
    found = findInCanteen(c, context.ico, batch);
  } catch (const AppError&) {
    throw importAnswerLost(error);  // still out of reach: the next import looks again
  }
  if (found != InCanteen::All) {
    record.clear();
    if (found == InCanteen::None) throw importNotTaken(error);
    throw importAnswerLost(error);
  }
  record.recordAccepted();
  SqlScript stamps = readMarkScript(context.ico, batch);
  stamps.add("commit");
  try {
    c.ZSQLProcessor1.execute(std::move(stamps));
  } catch (const AppError& stampError) {
    throw importWrittenNotStamped(stampError);
  }
}

// Sends the batch to the canteen while its web stamps wait in an open transaction, so the web stamps exactly what
// the canteen accepted: a failing stamp sends nothing to the canteen, a rejected INSERT rolls the stamps back. The
// batch is on record before anything of it is sent, so the next import can tell what the canteen may hold. Returns
// whether the canteen's answer was lost and the batch found there.
bool sendAndStamp(Components& c, const RunContext& context, const ImportRecord& record, Batch& batch) {
  // The canteen is read before the stamps lock the web rows: a slow or silent canteen server then keeps no web
  // row locked, and the web service's own updates of the school row go on while the program waits.
  try {
    countBefore(c, context.ico, batch);
  } catch (const AppError& error) {
    throw importNothingWritten(error);
  }
  record.recordSending(batch);
  try {
    c.ZSQLProcessor1.execute(readMarkScript(context.ico, batch));
  } catch (const AppError& error) {
    record.clear();  // nothing went to the canteen
    throw importNothingWritten(error);
  }
  try {
    c.ZSQLProcessor22.execute(canteenInsert(batch));
  } catch (const AppError& error) {
    try {
      c.ZConnection1.execute("ROLLBACK");
    } catch (...) {
      // The canteen's error is the one to show; an unfinished transaction ends with the connection anyway.
    }
    if (!c.ZConnection22.answerLost()) {
      record.clear();  // the canteen refused the INSERT as a whole
      throw importNothingWritten(error);
    }
    recoverLostAnswer(c, context, record, batch, error);
    record.clear();
    return true;
  }
  record.recordAccepted();
  SqlScript commit;
  commit.add("commit");
  try {
    c.ZSQLProcessor1.execute(std::move(commit));
  } catch (const AppError& error) {
    throw importWrittenNotStamped(error);
  }
  record.clear();
  return false;
}

// Tells the operator the import is done and shows the protocol when asked to.
void reportImported(Shell& shell, size_t count, bool foundAfterLostAnswer) {
  if (foundAfterLostAnswer) {
    // The journal shows it as a stage of its own; its changes were counted by "zmeny".
    shell.beginStage("prevzate-zmeny");
    shell.messageBox(BoxKind::Information, foundAfterLostAnswerText(count));
  }
  if (shell.messageBox(BoxKind::Confirmation, OperatorMessage::ChangesWritten) == BoxAnswer::Yes)
    shell.showProtocol(kChangeProtocolFile);
}

int unreadCount(Components& c, const std::string& ico) {
  c.ZQuery1.openSql({"select count(*) as pocet from zmeny " + unreadCondition(ico) + ";"});
  const int count = c.ZQuery1.asInteger("pocet");
  c.ZQuery1.close();
  return count;
}

}  // namespace

void changeImport(Shell& shell, Components& c, const RunContext& context) {
  const ImportRecord record(context.recordStem);
  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  settleRecord(shell, c, context, record);

  shell.beginStage("protokol");
  Batch batch;
  // The protocol stays beside "izmeny.txt" until both databases have committed; a failure discards it.
  std::optional<ChangeProtocolGuard> protocol;
  const int unread = unreadCount(c, context.ico);
  requireSchoolRow(c, context);
  if (unread != 0) {
    saveChangeProtocol(context.ico, c.ZQuery1, c.ZSQLProcessor1, context.fileFolder);
    protocol.emplace(context.fileFolder);
    shell.beginStage("zmeny");
    batch = readChanges(shell, c, context.ico);
  } else {
    shell.beginStage("zmeny");
  }
  if (batch.empty()) {
    // Nothing unread, or another import read the changes since the count: only the school row is stamped.
    stampSchoolOnly(shell, c, context, record);
  } else {
    checkChanges(c, context, record, batch);
    const bool foundAfterLostAnswer = sendAndStamp(c, context, record, batch);
    shell.keptFile(protocol->commit());
    reportImported(shell, batch.size(), foundAfterLostAnswer);
  }
  shell.setButtonEnabled(Button::Import, true);
}
