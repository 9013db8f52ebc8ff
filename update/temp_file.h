#pragma once
// A new file beside a download's target, filled while the body arrives (temp_file_<system>.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

class TempFile {
 public:
  TempFile() = default;
  /// Closes the file when still open (it stays on disk).
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  /// Creates "<target>.XXXXXX" (six letters and digits), readable and writable by its owner only; false with
  /// error() set when it cannot be made.
  bool create(const std::string& target);
  /// Appends the bytes; false with error() set.
  bool write(const char* data, std::size_t size);
  /// Closes the file; false with error() set.
  bool close();
  /// Puts the closed file in place of `target` in one step, replacing it when it exists; false with error() set.
  bool moveTo(const std::string& target);

  bool isOpen() const { return handle_ >= 0; }
  /// The file's path once created; empty before.
  const std::string& path() const { return path_; }
  /// The operating system's error number of the last failure.
  int error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
  int error_ = 0;
};
