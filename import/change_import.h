#pragma once
// The change import behind "načíst změny z internetu" (`Button1Click`): the school's unread sign-ons and sign-offs
// on the web go into the canteen view dba.kqzmeny, with the protocol "izmeny.txt", and are stamped as read.

#include <string>

class Shell;
struct Components;

/// Runs one change import to its end. Uses `ZQuery1` and `ZSQLProcessor1` on the web and `ZSQLProcessor22` on the
/// canteen database. Effects in order: the protocol file, the canteen rows, the web stamps.
/// The canteen rows go as one INSERT for up to 1,000 changes; more go as INSERTs of at most 1,000 rows inside one
/// canteen transaction ("SET XACT_ABORT ON", "BEGIN TRANSACTION", the INSERTs, "COMMIT TRANSACTION"), one batch,
/// so the canteen takes all or none. The canteen connection is opened (logged in) before the web stamps start.
/// The web stamps (every imported change and the school's `skola` row, one server time `@ted`) are made inside a
/// transaction that is opened before the canteen INSERT and committed only after the canteen accepted it; a
/// rejected INSERT rolls it back. With nothing unread (also when the changes vanish between the count and the
/// select) only the school row is stamped and "Na serveru nejsou změny." is shown.
/// Before anything is written, every text of every change is checked against the widths of the canteen view's
/// columns (read with "select top 0 * from dba.kqzmeny"): a text too long for its column ends the import with
/// AppError::changesDoNotFit, also appended to the protocol, with nothing sent to the canteen and nothing stamped.
/// When the canteen connection dies after the INSERT was sent, before its answer (AppError::importAnswerLost), the
/// error says that the changes may already be in the canteen and what to check before importing again.
/// A school the web has no `skola` row for is refused with AppError::unknownSchool before anything is written:
/// without unread changes the school's stamp finds no row to stamp; with changes the row is read ("select * from
/// skola WHERE ICO=...;") before the protocol.
/// Stages (Shell::beginStage): "protokol" (the count and the protocol), "zmeny" (the changes, the canteen rows
/// and the stamps, or the school stamp alone).
/// Button1 is disabled and Button3 and Button4 hidden at the start; Button1 is enabled again at a normal end.
/// Throws AppError from the database or the protocol file; Button1 then stays disabled.
/// The protocol goes into `fileFolder` ("" the working directory, else a folder ending with "/").
void changeImport(Shell& shell, Components& c, const std::string& fileFolder = "");
