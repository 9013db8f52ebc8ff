#pragma once
// What the change import tells the operator in its own words: why changes cannot be written to the canteen, what
// happened to a batch whose canteen answer was lost, and what it settled of an earlier import. Czech, Windows-1250.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

/// A character of a text value that Windows-1250, in which the program writes to the canteen, has no form for:
/// the canteen would get "?" in its place. Texts are Windows-1250.
struct LostCharacter {
  std::string row;         ///< the row as the operator finds it, as for Misfit
  std::string column;      ///< the column's name
  size_t place = 0;        ///< the character's place in the value, 1 for the first
  char32_t codePoint = 0;  ///< the character
};

/// One line per lost character, each after a line feed: "<row>: sloupec <column>, <place>. znak (U+XXXX)" (Czech,
/// Windows-1250).
std::string lostCharacterLines(const std::vector<LostCharacter>& lost);

/// Web changes with texts longer than the columns of the canteen view `view`, or with characters that Windows-1250
/// lacks: every misfit and lost character on a line of its own, that nothing was written, and who can mend it.
/// REQUIRES: misfits or lost not empty.
AppError changesDoNotFit(std::string_view view, const std::vector<Misfit>& misfits,
                         const std::vector<LostCharacter>& lost = {});
/// The canteen's answer to the INSERT was lost (`cause`): the changes may already be in the canteen while the web
/// still counts them unread. `cause`'s message, then what to check before importing again; `cause`'s origin kept.
AppError importAnswerLost(const AppError& cause);
/// The same advice alone, for an earlier import's lost answer that a later one cannot settle.
AppError importAnswerLost();
/// The canteen's answer to the INSERT was lost (`cause`) and a new connection found none of the changes in
/// dba.kqzmeny: `cause`'s message, then that the changes stay unread for the next import; `cause`'s origin kept.
AppError importNotTaken(const AppError& cause);

/// The import failed (`cause`) before the canteen took any of its changes: `cause`'s message, then that nothing
/// reached the canteen database, the changes stay unread for the next import and "izmeny.txt" is still the last
/// written import's protocol; `cause`'s origin and cause kept.
AppError importNothingWritten(const AppError& cause);
/// The canteen took the import's rows but the web's stamps failed (`cause`): `cause`'s message, then that the
/// changes are in the canteen database and the next import settles them without writing them twice; `cause`'s
/// origin and cause kept.
AppError importWrittenNotStamped(const AppError& cause);

/// The box after an earlier import's `count` changes, which the canteen holds, were marked read on the web.
std::string acceptedEarlierText(size_t count);
/// The box after the canteen's lost answer: a new connection found all `count` changes in dba.kqzmeny.
std::string foundAfterLostAnswerText(size_t count);

/// A record of the last import that cannot be used (`fault`, a clause of recordFault...): the file `path` on a line
/// of its own, that nothing was written or marked, and what deleting the file means.
AppError recordUnusable(const std::string& path, const std::string& fault);
/// A record file that cannot be removed, with the system's `reason`: the file on a line of its own and what to do.
AppError recordNotRemovable(const std::string& path, const std::string& reason);
/// Why a record cannot be used, each a clause for recordUnusable: not a file (a folder, say); unreadable with the
/// system's `reason`; damaged; written by an older version without the canteen's counts; naming changes that are
/// not this school's unread changes on the web with the recorded values.
std::string recordFaultNotAFile();
std::string recordFaultCannotRead(const std::string& reason);
std::string recordFaultDamaged();
std::string recordFaultOldVersion();
std::string recordFaultOtherChanges();
