#pragma once
// The upload stages' refusals, in the upload's own words (Czech, Windows-1250).

#include <string_view>
#include <vector>

#include "base/error.h"

/// Canteen rows of the stage `stage` (its status text) with texts longer than the columns of the web table
/// `table`: every misfit on a line of its own, that the stage sent nothing, and who can mend it.
/// REQUIRES: misfits not empty.
AppError stageDoesNotFit(std::string_view stage, std::string_view table, const std::vector<Misfit>& misfits);

/// Etapa "<stage>": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet =
/// <limit> bajtů). `stage` is the stage's status text, `limit` the web server's setting.
AppError rowTooLong(std::string_view stage, unsigned long long limit);

/// An error (`cause`) stopped the upload in stage number `number` of `count`, titled `stage`: `cause`'s message,
/// then which stages are on the web and that the next upload sends this one and those after it; `cause`'s origin
/// and cause kept.
AppError uploadStopped(const AppError& cause, std::string_view stage, int number, int count);
