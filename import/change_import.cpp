#include "import/change_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/text_utils.h"
#include "db/column_widths.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "import/change_protocol.h"
#include "import/import_record.h"
#include "shell/shell.h"

namespace {

// Stamps only the school row: the web then counts the school as read up to now. When the stamp finds no row,
// the web does not know the school: nothing was written, and the import is refused rather than reported done.
void stampSchoolOnly(Shell& shell, Components& c, const std::string& ico) {
  c.ZConnection1.takeRowsMatched();
  startWebScript(c.ZSQLProcessor1.lines(), true);
  c.ZSQLProcessor1.add("UPDATE skola SET precteno=@ted WHERE ICO=" + webText(ico) + ";");
  c.ZSQLProcessor1.add("commit;");
  c.ZSQLProcessor1.execute();
  c.ZSQLProcessor1.clear();
  if (c.ZConnection1.takeRowsMatched() == 0) throw AppError::unknownSchool(ico, shell.settingsFile());
  shell.messageBox(BoxKind::Information, OperatorMessage::NoChanges);
}

// Refuses a school the web has no `skola` row for, before the protocol and the changes are written.
void requireSchoolRow(Shell& shell, Components& c, const std::string& ico) {
  c.ZQuery1.openSql({"select * from skola WHERE ICO=" + webText(ico) + ";"});
  const bool known = !c.ZQuery1.eof();
  c.ZQuery1.close();
  if (!known) throw AppError::unknownSchool(ico, shell.settingsFile());
}

// SQL Server takes at most this many rows in one VALUES list (error 10738 beyond).
constexpr int kRowsPerInsert = 1000;

// The four header lines of one canteen INSERT, up to its "VALUES ".
void appendInsertHeader(std::vector<std::string>& script) {
  script.push_back("INSERT INTO dba.kqzmeny");
  script.push_back(" ([ICO],[ID],[DATUM],[SKUPINA],");
  script.push_back(" [JIDLO],[OBJ_P],[OBJ_N],[DATCAS],[TYP])");
  script.push_back("VALUES ");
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

// The nine value lines of one change in the canteen INSERT.
void appendCanteenRow(std::vector<std::string>& script, const RecordedChange& change) {
  script.push_back("(" + canteenText(change.values[0]) + ",");
  for (size_t v = 1; v < 8; ++v) script.push_back(canteenText(change.values[v]) + ",");
  script.push_back(canteenText(change.values[8]) + ")");
}

// The read-mark statement of one change.
std::string readMarkLine(const std::string& ident) {
  return "UPDATE zmeny SET precteno=@ted WHERE ident=" + ident + ";";
}

// Marks `changes` read on the web with the import's own statements, in one transaction and with one time.
void markRead(Components& c, const std::vector<RecordedChange>& changes) {
  std::vector<std::string>& script = startWebScript(c.ZSQLProcessor1.lines(), true);
  for (const RecordedChange& change : changes) script.push_back(readMarkLine(change.ident));
  script.push_back("commit;");
  c.ZSQLProcessor1.execute();
  c.ZSQLProcessor1.clear();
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

// Looks for the batch's rows in dba.kqzmeny: the school's rows within the batch's change times, each row
// standing for one change at most.
InCanteen findInCanteen(Components& c, const std::string& ico, const std::vector<RecordedChange>& changes) {
  if (changes.empty()) return InCanteen::None;
  std::string first = changes.front().values[7], last = first;
  for (const RecordedChange& change : changes) {
    first = std::min(first, change.values[7]);
    last = std::max(last, change.values[7]);
  }
  Query& query = c.ZQuery22;
  query.openSql({"select * from dba.kqzmeny WHERE ICO=" + canteenText(ico) + " and DATCAS>=" + canteenText(first) +
                 " and DATCAS<=" + canteenText(last)});
  std::multiset<std::string> rows;
  for (query.first(); !query.eof(); query.next())
    rows.insert(rowKey({query.asString("ICO"), query.asString("ID"), dateLiteral(query.asDateTime("DATUM")),
                        query.asString("SKUPINA"), query.asString("JIDLO"), query.asString("OBJ_P"),
                        query.asString("OBJ_N"), dateTimeLiteral(query.asDateTime("DATCAS")), query.asString("TYP")}));
  query.close();
  size_t found = 0;
  for (const RecordedChange& change : changes) {
    const auto row = rows.find(rowKey(change.values));
    if (row == rows.end()) continue;
    rows.erase(row);
    ++found;
  }
  return found == changes.size() ? InCanteen::All : found == 0 ? InCanteen::None : InCanteen::Some;
}

// What the operator is told when changes the canteen already holds are marked read instead of sent again.
std::string acceptedEarlierText(size_t count) {
  return cz("Změny z minulého příjmu dat (") + std::to_string(count) +
         cz("), které databáze stravného už převzala, import označil na webu jako přečtené; podruhé je nezapisuje.");
}
std::string foundAfterLostAnswerText(size_t count) {
  return cz("Odpověď databáze stravného na zápis změn se ztratila. Po novém spojení import ověřil, že v pohledu "
            "dba.kqzmeny jsou všechny změny (") +
         std::to_string(count) + cz("), a označil je na webu jako přečtené.");
}

// Settles the batch an earlier import left on record, before anything else is read: changes the canteen
// accepted (or holds, when the earlier import could not tell) are marked read on the web and not sent again.
void settleRecord(Shell& shell, Components& c, const ImportRecord& record, const std::string& ico) {
  const RecordState state = record.state();
  if (state == RecordState::None) return;
  const std::vector<RecordedChange> changes = record.changes();
  if (state == RecordState::Sending) {
    switch (findInCanteen(c, ico, changes)) {
      case InCanteen::None:
        record.clear();  // never arrived: this import sends them
        return;
      case InCanteen::Some:
        record.clear();
        throw AppError::importAnswerLost();
      case InCanteen::All:
        break;
    }
  }
  shell.beginStage("prevzate-zmeny");
  shell.stageRows(static_cast<int>(changes.size()));
  markRead(c, changes);
  record.clear();
  shell.messageBox(BoxKind::Information, acceptedEarlierText(changes.size()));
}

// A change as the operator finds it among the web's changes: "změna 17 (den 5.3.2026, skupina 3.A, jídlo oběd)".
std::string changeName(const RecordedChange& change) {
  return cz("změna ") + change.ident + cz(" (den ") + displayDate(parseDateTimeLiteral(change.values[2])) +
         cz(", skupina ") + change.values[3] + cz(", jídlo ") + change.values[4] + ")";
}

// The web's text columns of a change with their places among the INSERT's values (the ICO, at 0, is the settings').
constexpr std::array<std::pair<const char*, size_t>, 5> kTextColumns = {
    {{"ID", 1}, {"SKUPINA", 3}, {"JIDLO", 4}, {"OBJ_P", 5}, {"OBJ_N", 6}}};

// Notes every text of `change` that is longer than its column of the canteen view.
void checkChangeFits(FitCheck& fit, const RecordedChange& change) {
  const auto name = [&change] { return changeName(change); };
  fit.check("ICO", change.values[0], name);
  for (const auto& [column, value] : kTextColumns) fit.check(column, change.values[value], name);
}

// The unread changes' characters that Windows-1250 lacks. The web link hands such a character over as "?", so the
// web is asked for the changes whose texts gain a "?" in Windows-1250, with those texts in UTF-8 spelt as hex, and
// each text is searched for a character without a Windows-1250 form (a real "?" is not one). Only changes of
// `batch` count: one that came after the batch was read waits for the next import.
std::vector<LostCharacter> findLostCharacters(Components& c, const std::string& webIco,
                                              const std::vector<RecordedChange>& batch) {
  std::string select = "select ident";
  std::string where;
  for (const auto& [column, value] : kTextColumns) {
    select += std::string(",HEX(CONVERT(") + column + " USING utf8mb4)) as " + column;
    where += std::string(where.empty() ? " and (" : " or ") + "CONVERT(" + column + " USING cp1250) like '%?%'";
  }
  c.ZQuery1.openSql({select + " from zmeny WHERE precteno is null and ICO=" + webIco + where + ");"});
  std::map<std::string, std::vector<std::pair<const char*, ForeignCharacter>>> found;
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next())
    for (const auto& [column, value] : kTextColumns) {
      const ForeignCharacter foreign = firstOutsideCp1250(bytesFromHex(c.ZQuery1.asString(column)));
      if (foreign.place != 0) found[c.ZQuery1.asString("ident")].emplace_back(column, foreign);
    }
  c.ZQuery1.close();
  std::vector<LostCharacter> lost;
  if (found.empty()) return lost;
  for (const RecordedChange& change : batch) {
    const auto entry = found.find(change.ident);
    if (entry == found.end()) continue;
    for (const auto& [column, foreign] : entry->second)
      lost.push_back({changeName(change), column, foreign.place, foreign.codePoint});
  }
  return lost;
}

}  // namespace

void changeImport(Shell& shell, Components& c, const std::string& fileFolder, const std::string& recordStem) {
  const std::string ico = shell.schoolIco();
  const std::string webIco = webText(ico);
  const ImportRecord record(recordStem);

  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  settleRecord(shell, c, record, ico);

  shell.beginStage("protokol");
  c.ZQuery1.openSql({"select count(*) as pocet from zmeny WHERE precteno is null and ICO=" + webIco + ";"});
  if (c.ZQuery1.asInteger("pocet") == 0) {
    c.ZQuery1.close();
    shell.beginStage("zmeny");
    stampSchoolOnly(shell, c, ico);
    record.clearBlocked();
    shell.setButtonEnabled(Button::Import, true);
    return;
  }

  requireSchoolRow(shell, c, ico);
  saveChangeProtocol(ico, c.ZQuery1, c.ZSQLProcessor1, fileFolder);
  // The protocol stays beside "izmeny.txt" until both databases have committed; a failure discards it.
  ChangeProtocolGuard protocol(fileFolder);

  shell.beginStage("zmeny");
  c.ZQuery1.openSql({"select * from zmeny WHERE precteno is null and ICO=" + webIco + ";"});
  const int rowCount = c.ZQuery1.recordCount();
  shell.stageRows(rowCount);
  if (rowCount == 0) {
    // Another import read the changes since the count: there is nothing left to send.
    c.ZQuery1.close();
    stampSchoolOnly(shell, c, ico);
    record.clearBlocked();
    shell.setButtonEnabled(Button::Import, true);
    return;
  }

  // The widths of the canteen view's columns, read before the canteen or the web stamps are written: a change with
  // a text too long for its column stops the import there, since the canteen would cut the text or refuse it.
  ColumnWidths widths;
  try {
    widths = readCanteenWidths(c.ZQuery22, "dba.kqzmeny");
  } catch (const AppError& error) {
    throw AppError::importNothingWritten(error);
  }
  FitCheck fit(widths);

  // Up to 1,000 changes: one INSERT. More: INSERTs of 1,000 rows in one transaction, all sent as one batch;
  // XACT_ABORT makes any failing row roll back every INSERT before it, so the canteen takes all or none.
  const bool chunked = rowCount > kRowsPerInsert;
  std::vector<std::string>& insert = c.ZSQLProcessor22.lines();
  insert.clear();
  insert.reserve(4 + 10 * static_cast<size_t>(rowCount) + 4 * static_cast<size_t>(rowCount / kRowsPerInsert + 1));
  if (chunked) {
    insert.push_back("SET XACT_ABORT ON");
    insert.push_back("BEGIN TRANSACTION");
  }

  std::vector<std::string>& readMark = startWebScript(c.ZSQLProcessor1.lines(), true);
  readMark.reserve(4 + static_cast<size_t>(rowCount));

  std::vector<RecordedChange> batch;
  batch.reserve(static_cast<size_t>(rowCount));
  int rowsInInsert = 0;
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next()) {
    if (rowsInInsert == kRowsPerInsert) rowsInInsert = 0;
    if (rowsInInsert++ == 0)
      appendInsertHeader(insert);
    else
      insert.push_back(",");
    batch.push_back(changeOf(ico, c.ZQuery1));
    checkChangeFits(fit, batch.back());
    appendCanteenRow(insert, batch.back());
    readMark.push_back(readMarkLine(batch.back().ident));
  }
  c.ZQuery1.close();
  const std::vector<LostCharacter> lost = findLostCharacters(c, webIco, batch);
  if (!fit.misfits().empty() || !lost.empty()) {
    insert.clear();
    readMark.clear();
    const AppError error = AppError::changesDoNotFit("dba.kqzmeny", fit.misfits(), lost);
    // The upload's refusal names what blocks the import until the web rows are mended.
    record.recordBlocked((misfitLines(fit.misfits()) + lostCharacterLines(lost)).substr(1));
    throw error;
  }
  record.clearBlocked();
  if (chunked) insert.push_back("COMMIT TRANSACTION");
  readMark.push_back("UPDATE skola SET precteno=@ted WHERE ICO=" + webIco + ";");
  const std::vector<std::string> readMarkScript = readMark;

  // Log in to the canteen before the stamps lock the web rows: a slow or silent canteen server then keeps no
  // web row locked, and the web service's own updates of the school row go on while the program waits.
  try {
    c.ZConnection22.open();
  } catch (const AppError& error) {
    throw AppError::importNothingWritten(error);
  }

  // The stamps wait in an open web transaction while the canteen takes the rows, so the web stamps exactly what
  // the canteen accepted: a failing stamp (rolled back by the script runner) sends nothing to the canteen, a
  // rejected INSERT rolls the stamps back. Only a failing commit can still leave the rows unstamped.
  // The batch is on record before anything of it is sent: whatever ends this run, the next import can tell
  // what the canteen may hold.
  record.recordSending(batch);
  try {
    c.ZSQLProcessor1.execute();
  } catch (const AppError& error) {
    record.clear();  // nothing went to the canteen
    throw AppError::importNothingWritten(error);
  }
  c.ZSQLProcessor1.clear();
  bool foundAfterLostAnswer = false;
  try {
    c.ZSQLProcessor22.execute();
  } catch (const AppError& error) {
    try {
      c.ZConnection1.execute("ROLLBACK");
    } catch (...) {
      // The canteen's error is the one to show; an unfinished transaction ends with the connection anyway.
    }
    if (!c.ZConnection22.answerLost()) {
      record.clear();  // the canteen refused the INSERT as a whole
      throw AppError::importNothingWritten(error);
    }
    // The INSERT went out but its answer did not come back: a new connection looks for the changes once.
    InCanteen found = InCanteen::Some;
    try {
      c.ZConnection22.close();
      found = findInCanteen(c, ico, batch);
    } catch (const AppError&) {
      // Still out of reach: the record stays, and the next import looks again.
      throw AppError::importAnswerLost(error);
    }
    if (found != InCanteen::All) {
      record.clear();
      if (found == InCanteen::None) throw AppError::importNotTaken(error);
      throw AppError::importAnswerLost(error);
    }
    foundAfterLostAnswer = true;
    c.ZSQLProcessor1.lines() = readMarkScript;
  }
  c.ZSQLProcessor22.clear();
  record.recordAccepted();
  c.ZSQLProcessor1.add("commit;");
  try {
    c.ZSQLProcessor1.execute();
  } catch (const AppError& error) {
    throw AppError::importWrittenNotStamped(error);
  }
  c.ZSQLProcessor1.clear();
  record.clear();
  shell.keptFile(protocol.commit());
  if (foundAfterLostAnswer) {
    // The journal shows it as a stage of its own; its changes were counted by "zmeny".
    shell.beginStage("prevzate-zmeny");
    shell.messageBox(BoxKind::Information, foundAfterLostAnswerText(batch.size()));
  }

  if (shell.messageBox(BoxKind::Confirmation, OperatorMessage::ChangesWritten) == BoxAnswer::Yes)
    shell.showProtocol(kChangeProtocolFile);
  shell.setButtonEnabled(Button::Import, true);
}
