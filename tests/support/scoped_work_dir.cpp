#include "scoped_work_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

ScopedWorkDir::ScopedWorkDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lunvera-work-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
  m_path = pattern;
  m_previous = std::filesystem::current_path().string();
  std::filesystem::current_path(m_path);
}

ScopedWorkDir::~ScopedWorkDir() {
  std::error_code ignored;
  std::filesystem::current_path(m_previous, ignored);
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}
