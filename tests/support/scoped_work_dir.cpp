/*
 * Makes a unique folder under the system temporary directory with mkdtemp and makes it the working
 * directory until destruction.
 */
#include "scoped_work_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

ScopedWorkDir::ScopedWorkDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lunvera-work-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Owner rights are added back on the folder itself before removal; each step ignores errors, so
  // the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}
