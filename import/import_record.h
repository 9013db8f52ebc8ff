#pragma once
// The change import's local record of one school on one web database, in the program's state folder: the
// changes it is about to send to the canteen with how many equal rows the canteen view held before, whether the
// canteen accepted them, and the change that stopped the last import. It is a claim for the next import to check
// against both databases, never a fact.

#include <array>
#include <string>
#include <vector>

/// One change as the import sends it to dba.kqzmeny: the web key and the row's nine values as texts (Windows-1250):
/// ICO, ID, DATUM ("yyyy-mm-dd"), SKUPINA, JIDLO, OBJ_P, OBJ_N, DATCAS ("yyyy-mm-dd hh:nn:ss"), TYP ("i" or "m").
struct RecordedChange {
  std::string ident;  // decimal digits only
  std::array<std::string, 9> values;
  int before = 0;  // rows with these nine values that dba.kqzmeny held before the batch was sent
};

/// What the record says of the last batch.
enum class RecordState {
  None,        ///< no batch waits: the last import ended with its changes marked, or sent nothing
  Sending,     ///< the batch was about to go to the canteen; whether the canteen holds it is not known
  Accepted,    ///< the canteen answered that it accepted the batch; the web has not marked it read
  Unreadable,  ///< a batch file is there that the program cannot read or check
};

/// The record as read: its state, the batch (Sending, Accepted) or what is wrong with the file (Unreadable).
struct RecordedBatch {
  RecordState state = RecordState::None;
  std::vector<RecordedChange> changes;
  std::string fault;  ///< Unreadable: what is wrong, a Czech clause (Windows-1250)
};

/// The files "<stem>.zmeny" (the batch, written before it is sent), "<stem>.prevzato" (made once the canteen
/// accepted it) and blockedImportFile(stem) (the texts that stopped the last import), each readable by its owner
/// only.
/// An empty stem keeps no record: every query answers None or "" and every write does nothing.
class ImportRecord {
 public:
  explicit ImportRecord(std::string stem) : stem_(std::move(stem)) {}

  /// The batch on file. A batch file cut short while it was written (its last line missing) counts as None: it is
  /// written whole before anything of it is sent. One that is not a file, cannot be read, was written by an older
  /// version (without the canteen's counts) or holds a value that is not of its kind is Unreadable.
  RecordedBatch read() const;
  RecordState state() const { return read().state; }
  std::vector<RecordedChange> changes() const { return read().changes; }
  /// The batch file's path, as messages name it.
  std::string batchPath() const { return stem_ + ".zmeny"; }

  /// Records `changes` as about to be sent, replacing any earlier batch. Throws AppError::fileCreate, or
  /// recordNotRemovable when the mark of an earlier batch stays.
  void recordSending(const std::vector<RecordedChange>& changes) const;
  /// Records that the canteen accepted the batch on file. Throws AppError::fileCreate.
  void recordAccepted() const;
  /// Forgets the batch. Throws recordNotRemovable (import_messages.h) when a file of it cannot be removed.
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
