#pragma once
// The change import's local record of one school on one web database, in the program's state folder: the
// changes it is about to send to the canteen, whether the canteen accepted them, and the change that stopped
// the last import. It lets the next import mark accepted changes read instead of sending them twice.

#include <array>
#include <string>
#include <vector>

/// One change as the import sends it to dba.kqzmeny: the web key and the row's nine values as texts (Windows-1250):
/// ICO, ID, DATUM ("yyyy-mm-dd"), SKUPINA, JIDLO, OBJ_P, OBJ_N, DATCAS ("yyyy-mm-dd hh:nn:ss"), TYP ("i" or "m").
struct RecordedChange {
  std::string ident;  // decimal digits only
  std::array<std::string, 9> values;
};

/// What the record says of the last batch.
enum class RecordState {
  None,      ///< no batch waits: the last import ended with its changes marked, or sent nothing
  Sending,   ///< the batch was about to go to the canteen; whether the canteen holds it is not known
  Accepted,  ///< the canteen accepted the batch; the web has not marked it read
};

/// The files "<stem>.zmeny" (the batch, written before it is sent), "<stem>.prevzato" (made once the canteen
/// accepted it) and blockedImportFile(stem) (the texts that stopped the last import), each readable by its owner
/// only.
/// An empty stem keeps no record: every query answers None or "" and every write does nothing.
class ImportRecord {
 public:
  explicit ImportRecord(std::string stem) : stem_(std::move(stem)) {}

  /// The state of the batch on file, and its changes (empty for None). A batch file that is cut short, unknown
  /// or holds an ident that is not a number counts as None: it was never sent.
  RecordState state() const;
  std::vector<RecordedChange> changes() const;

  /// Records `changes` as about to be sent, replacing any earlier batch. Throws AppError::fileCreate.
  void recordSending(const std::vector<RecordedChange>& changes) const;
  /// Records that the canteen accepted the batch on file. Throws AppError::fileCreate.
  void recordAccepted() const;
  /// Forgets the batch (its changes are marked read on the web, or are known not to be in the canteen).
  void clear() const;

  /// Records the lines that name the changes that stopped this import (one per line, Windows-1250).
  /// Throws AppError::fileCreate.
  void recordBlocked(const std::string& lines) const;
  /// Forgets them: the last import passed its check of the texts.
  void clearBlocked() const;
  /// The lines recorded by recordBlocked, "" when the last import was not stopped by a text.
  std::string blocked() const;

 private:
  std::string stem_;
};
