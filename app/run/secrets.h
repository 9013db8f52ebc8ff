#pragma once
// Passwords kept out of what is written down: the journal, standard error.

#include <string>
#include <vector>

/// `text` with every non-empty secret replaced by "***" and the quoted statement text that MySQL adds to an error
/// ("... near 'HESLO=...' at line 1") cut out, since it may quote a diner's password.
std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets);
