// Reading a file whole: the bytes as they stand, the lines at any line end, and the errors of files that cannot
// be read.
#include "base/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/error.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"

namespace {

// Opens in binary so CR and LF bytes land on disk unchanged; the temporary stream closes at the
// end of the statement, so the file is complete before it is read.
void writeRaw(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

TEST(WholeFile, LinesEndAtCrLfOrEither) {
  ScopedWorkDir dir;
  struct Case {
    const char* name;
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", "[a][b]"},
      {"LF", "a\nb\n", "[a][b]"},
      {"CR", "a\rb\r", "[a][b]"},
      {"mixed, last line without end", "a\r\n\nb\rc", "[a][][b][c]"},
      {"CR LF split from CR", "a\r\r\nb", "[a][][b]"},
      {"empty lines kept", "\r\n\r\n", "[][]"},
      {"empty file", "", ""},
      {"Windows-1250 bytes unchanged", "Nov\xE1k\r\n", "[Nov\xE1k]"},
      {"a NUL byte stays in its line", std::string("a\0b\n", 4), std::string("[a\0b]", 5)},
  };
  // Each case is checked twice: read from the file and split in memory must give the same lines.
  for (const Case& c : cases) {
    writeRaw("a.txt", c.bytes);
    EXPECT_EQ(bracketed(loadLines("a.txt")), c.expected) << c.name;
    EXPECT_EQ(bracketed(splitLines(c.bytes)), c.expected) << c.name;
  }
}

TEST(WholeFile, BytesComeBackAsTheyStand) {
  ScopedWorkDir dir;
  std::string bytes;
  // Since 7 is odd, i*7 runs through all 256 byte values in every 256 steps.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);  // longer than one read, every byte value
  writeRaw("big.bin", bytes);
  EXPECT_EQ(readWholeFile("big.bin"), bytes);
  EXPECT_EQ(tryReadWholeFile("big.bin").value_or("none"), bytes);
  writeRaw("empty", "");
  // An empty file reads as a present empty string, not as no value, which keeps it apart from a
  // file that cannot be read.
  EXPECT_EQ(tryReadWholeFile("empty").value_or("none"), "");
}

TEST(WholeFile, FilesThatCannotBeRead) {
  ScopedWorkDir dir;
  mkdir("folder", 0755);
  const struct {
    const char* path;
    int error;
    const char* message;
  } cases[] = {
      {"missing.txt", ENOENT, "Cannot open file \"missing.txt\". No such file or directory"},
      {"folder", EISDIR, "Cannot open file \"folder\". Is a directory"},
      {"missing/a.txt", ENOENT, "Cannot open file \"missing/a.txt\". No such file or directory"},
  };
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(tryReadWholeFile(c.path, &error).has_value()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_FALSE(tryReadWholeFile(c.path).has_value()) << c.path << ": without an error number";
    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // type in the list.
    for (auto read : {+[](const std::string& p) { readWholeFile(p); }, +[](const std::string& p) { loadLines(p); }}) {
      try {
        read(c.path);
        ADD_FAILURE() << c.path << ": no error";
      } catch (const AppError& e) {
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.origin().kind, ErrorOrigin::Kind::File);
        // The error is marked as coming from reading, not writing.
        EXPECT_FALSE(e.origin().writing);
      }
    }
  }
}

}  // namespace
