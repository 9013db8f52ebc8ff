/*
 * Masks each secret and MySQL's quoted statement text in a message before it is written.
 */
#include "app/run/secrets.h"

std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    // The search resumes just past the inserted "***", so the secret "ab" turns "abab" into
    // "******" without rescanning the mask.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  // MySQL quotes the statement from the failing point on: "near '<statement text>' at line N".
  const std::string near = "near '";
  for (size_t at = text.find(near); at != std::string::npos; at = text.find(near, at + near.size())) {
    const size_t from = at + near.size();
    size_t to = text.rfind("' at line ");
    if (to == std::string::npos || to < from) to = text.rfind('\'');
    if (to == std::string::npos || to < from) to = text.size();
    text.replace(from, to - from, "...");
  }
  return text;
}
