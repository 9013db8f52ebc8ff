// The upload's refusal note: the changes that stopped the last import, as the import recorded them.
#include "upload/refusal_note.h"

#include <gtest/gtest.h>

#include "base/cp1250.h"
#include "db/blocked_import.h"
#include "import/import_record.h"
#include "support/scoped_work_dir.h"

namespace {

TEST(RefusalNote, NamesTheBlockingChangesOnlyWhenThereAreAny) {
  EXPECT_EQ(blockedImportNote(""), "");
  EXPECT_EQ(utf8FromCp1250(blockedImportNote(cz("změna 4 (den 5.3.2026): sloupec JIDLO pojme 10 znaků"))),
            "\nPoslední příjem dat ale zastavily změny na webu s textem, který databáze jídelny nepojme:\n"
            "změna 4 (den 5.3.2026): sloupec JIDLO pojme 10 znaků\n"
            "Dokud je poskytovatel webové služby neopraví (nebo dodavatel programu jídelny nerozšíří sloupce), "
            "příjem dat ani odeslání neproběhne.");
}

// The upload reads what the import recorded under the same stem, and nothing for a stem that keeps no record.
TEST(RefusalNote, ReadsWhatTheImportRecorded) {
  ScopedWorkDir dir;
  const std::string stem = dir.file("60418273-web");
  EXPECT_EQ(readBlockedImport(stem), "");
  ImportRecord(stem).recordBlocked(cz("změna 4: sloupec JIDLO\nzměna 5: sloupec SKUPINA"));
  EXPECT_EQ(readBlockedImport(stem), cz("změna 4: sloupec JIDLO\nzměna 5: sloupec SKUPINA"));
  ImportRecord(stem).clearBlocked();
  EXPECT_EQ(readBlockedImport(stem), "");
  EXPECT_EQ(blockedImportFile(""), "");
  EXPECT_EQ(readBlockedImport(""), "");
}

}  // namespace
