#pragma once
// The change import behind "načíst změny z internetu" (`Button1Click`): the school's unread sign-ons and sign-offs
// on the web go into the canteen view dba.kqzmeny, with the protocol "izmeny.txt", and are stamped as read.

#include <string>

class Shell;
struct Components;
struct RunContext;

/// Runs one change import to its end. Uses `ZQuery1` and `ZSQLProcessor1` on the web and `ZSQLProcessor22` on the
/// canteen database. Effects in order: the protocol file, the canteen rows, the web stamps.
/// The canteen rows go as one INSERT for up to 1,000 changes; more go as INSERTs of at most 1,000 rows inside one
/// canteen transaction ("SET XACT_ABORT ON", "BEGIN TRANSACTION", the INSERTs, "COMMIT TRANSACTION"), one batch,
/// so the canteen takes all or none. The canteen is read (logged in) before the web stamps start.
/// The web stamps (every imported change and the school's `skola` row, one server time `@ted`) are made inside a
/// transaction that is opened before the canteen INSERT and committed only after the canteen accepted it; a
/// rejected INSERT rolls it back. With nothing unread (also when the changes vanish between the count and the
/// select) only the school row is stamped and "Na serveru nejsou změny." is shown.
/// After the protocol and its summary table tmp<ICO>, before anything reaches the canteen or is stamped, every text
/// of every change is checked against the widths of the canteen view's
/// columns (read with "select top 0 * from dba.kqzmeny"), and the web is asked for the changes whose texts hold a
/// character that Windows-1250 lacks (it would reach the canteen as "?"): a text too long for its column or such a
/// character ends the import with changesDoNotFit, with nothing sent to the canteen and nothing stamped.
/// The protocol is written beside "izmeny.txt" and moved in place, with a dated copy that Shell::keptFile names, only
/// once both databases have committed; a failure discards it. A failure before the canteen took the rows says so
/// (importNothingWritten); a failing commit of the stamps after it did, importWrittenNotStamped.
/// The local record (ImportRecord at `context.recordStem`; "" keeps none): just before the web stamps start, the
/// import counts the rows of dba.kqzmeny that hold each change's values ("select * from dba.kqzmeny WHERE ICO=...
/// and DATCAS>=... and DATCAS<=..." over the batch's change times) and records the changes with those counts; the
/// canteen's acceptance is recorded once it answered, and the record is cleared once the stamps are committed (or
/// the canteen refused the INSERT). An import first settles what an earlier one left on record, trusting nothing of
/// it unchecked: the web is asked for the recorded changes ("select * from zmeny WHERE ICO=... and ident in
/// (...);"); all of them this school's, with the recorded values and already read: the record is dropped; anything
/// but all of them unread: recordUnusable, nothing written. Then dba.kqzmeny is counted again: every change's
/// values in at least as many more rows as the batch has changes with them: the changes are marked read
/// ("START TRANSACTION;", "SET @ted=NOW();", one "UPDATE zmeny SET precteno=@ted WHERE ident=<ident> and
/// ICO=<ico>;" each, "commit;") in a stage "prevzate-zmeny" and an information box says so; no more rows than
/// before: they are sent as usual; otherwise importAnswerLost() and the record is dropped. A record that cannot be
/// read or checked (not a file, damaged, from an older version) ends the import with recordUnusable before
/// anything is written; one that cannot be removed with recordNotRemovable.
/// When the canteen connection dies after the INSERT was sent, before its answer, the import logs in to the canteen
/// once more and counts the changes in dba.kqzmeny against the counts taken before: all there, the web stamps are
/// made as if the answer had come and an information box says so (in a stage "prevzate-zmeny" without rows); none,
/// importNotTaken (they stay unread); some, or the canteen still out of reach, importAnswerLost (the record stays
/// when the canteen could not be asked). A text too long for the canteen also records the misfits' lines
/// (ImportRecord::recordBlocked), which the upload's refusal names; an import that passes the check, or finds
/// nothing unread, forgets them. Stages (Shell::beginStage): "prevzate-zmeny" (when an earlier import's changes
/// are marked, with their count), "protokol" (the count and the protocol), "zmeny" (the changes, the canteen rows
/// and the stamps, or the school stamp alone).
/// A school the web has no `skola` row for is refused with AppError::unknownSchool (naming `context.settingsPath`)
/// before anything is written: after the count, the row is read ("select * from skola WHERE ICO=...;"), with
/// unread changes or without.
/// Button1 is disabled and Button3 and Button4 hidden at the start; Button1 is enabled again at a normal end. Throws
/// AppError from the database or the protocol file; Button1 then stays disabled. The school is `context.ico`; the
/// protocol goes into `context.fileFolder`, the record is kept at `context.recordStem`.
void changeImport(Shell& shell, Components& c, const RunContext& context);
