#include "import/change_import.h"

#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/column_widths.h"
#include "db/components.h"
#include "db/sql_literal.h"
#include "import/change_protocol.h"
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
  shell.messageBox(BoxKind::Information, cz("Na serveru nejsou změny."));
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

// The nine value lines of one change in the canteen INSERT.
void appendCanteenRow(std::vector<std::string>& script, const std::string& quotedIco, const Query& row) {
  script.push_back("(" + quotedIco + ",");
  script.push_back(canteenText(row.asString("ID")) + ",");
  script.push_back(canteenText(dateLiteral(row.asDateTime("DATUM"))) + ",");
  script.push_back(canteenText(row.asString("SKUPINA")) + ",");
  script.push_back(canteenText(row.asString("JIDLO")) + ",");
  script.push_back(canteenText(row.asString("OBJ_P")) + ",");
  script.push_back(canteenText(row.asString("OBJ_N")) + ",");
  script.push_back(canteenText(dateTimeLiteral(row.asDateTime("DATCAS"))) + ",");
  script.push_back(row.isNull("TYP") ? "'i')" : "'m')");
}

// Notes every text of the current change that is longer than its column of the canteen view.
void checkChangeFits(FitCheck& fit, const std::string& ico, const Query& row) {
  auto name = [&row] {
    return cz("změna ") + row.asString("ident") + cz(" (den ") + displayDate(row.asDateTime("DATUM")) +
           cz(", skupina ") + row.asString("SKUPINA") + cz(", jídlo ") + row.asString("JIDLO") + ")";
  };
  fit.check("ICO", ico, name);
  for (const char* column : {"ID", "SKUPINA", "JIDLO", "OBJ_P", "OBJ_N"}) fit.check(column, row.asString(column), name);
}

}  // namespace

void changeImport(Shell& shell, Components& c, const std::string& fileFolder) {
  const std::string ico = shell.schoolIco();
  const std::string webIco = webText(ico);

  shell.setButtonEnabled(Button::Import, false);
  shell.setButtonVisible(Button::Settings, false);
  shell.setButtonVisible(Button::Update, false);

  shell.beginStage("protokol");
  c.ZQuery1.openSql({"select count(*) as pocet from zmeny WHERE precteno is null and ICO=" + webIco + ";"});
  if (c.ZQuery1.asInteger("pocet") == 0) {
    c.ZQuery1.close();
    shell.beginStage("zmeny");
    stampSchoolOnly(shell, c, ico);
    shell.setButtonEnabled(Button::Import, true);
    return;
  }

  requireSchoolRow(shell, c, ico);
  saveChangeProtocol(ico, c.ZQuery1, c.ZSQLProcessor1, fileFolder);

  shell.beginStage("zmeny");
  c.ZQuery1.openSql({"select * from zmeny WHERE precteno is null and ICO=" + webIco + ";"});
  const int rowCount = c.ZQuery1.recordCount();
  shell.stageRows(rowCount);
  if (rowCount == 0) {
    // Another import read the changes since the count: there is nothing left to send.
    c.ZQuery1.close();
    stampSchoolOnly(shell, c, ico);
    shell.setButtonEnabled(Button::Import, true);
    return;
  }

  // The widths of the canteen view's columns, read before anything is written: a change with a text too long for
  // its column stops the import before its first write, since the canteen would cut the text or refuse it.
  const ColumnWidths widths = readCanteenWidths(c.ZQuery22, "dba.kqzmeny");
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

  const std::string quotedIco = canteenText(ico);
  int rowsInInsert = 0;
  for (c.ZQuery1.first(); !c.ZQuery1.eof(); c.ZQuery1.next()) {
    if (rowsInInsert == kRowsPerInsert) rowsInInsert = 0;
    if (rowsInInsert++ == 0)
      appendInsertHeader(insert);
    else
      insert.push_back(",");
    checkChangeFits(fit, ico, c.ZQuery1);
    appendCanteenRow(insert, quotedIco, c.ZQuery1);
    readMark.push_back("UPDATE zmeny SET precteno=@ted WHERE ident=" + c.ZQuery1.asString("ident") + ";");
  }
  c.ZQuery1.close();
  if (!fit.misfits().empty()) {
    insert.clear();
    readMark.clear();
    const AppError error = AppError::changesDoNotFit("dba.kqzmeny", fit.misfits());
    appendToChangeProtocol(error.message(), fileFolder);
    throw error;
  }
  if (chunked) insert.push_back("COMMIT TRANSACTION");
  readMark.push_back("UPDATE skola SET precteno=@ted WHERE ICO=" + webIco + ";");

  // Log in to the canteen before the stamps lock the web rows: a slow or silent canteen server then keeps no
  // web row locked, and the web service's own updates of the school row go on while the program waits.
  c.ZConnection22.open();

  // The stamps wait in an open web transaction while the canteen takes the rows, so the web stamps exactly what
  // the canteen accepted: a failing stamp (rolled back by the script runner) sends nothing to the canteen, a
  // rejected INSERT rolls the stamps back. Only a failing commit can still leave the rows unstamped.
  c.ZSQLProcessor1.execute();
  c.ZSQLProcessor1.clear();
  try {
    c.ZSQLProcessor22.execute();
  } catch (const AppError& error) {
    try {
      c.ZConnection1.execute("ROLLBACK");
    } catch (...) {
      // The canteen's error is the one to show; an unfinished transaction ends with the connection anyway.
    }
    // The INSERT went out but its answer did not come back: the canteen may hold the changes the web still
    // counts unread, and a second import would copy them again.
    if (c.ZConnection22.answerLost()) throw AppError::importAnswerLost(error);
    throw;
  }
  c.ZSQLProcessor22.clear();
  c.ZSQLProcessor1.add("commit;");
  c.ZSQLProcessor1.execute();
  c.ZSQLProcessor1.clear();

  if (shell.messageBox(BoxKind::Confirmation, cz("Změny zapsány. Zobrazit protokol?")) == BoxAnswer::Yes)
    shell.showProtocol(kChangeProtocolFile);
  shell.setButtonEnabled(Button::Import, true);
}
