// Trace files: written in CR LF, read back as saved, owner-only, file errors.
#include "db/trace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/as_ordinary_user.h"
#include "support/files.h"

namespace {

// Runs each test in a temporary working directory of its own, like the program's working directory.
class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().toLocal8Bit().constData()), 0);
  }
  void TearDown() override {
    if (previous_) {
      EXPECT_EQ(chdir(previous_), 0);
      free(previous_);
    }
  }
  static void writeRaw(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  QTemporaryDir dir_;
  char* previous_ = nullptr;
};

TEST_F(TraceFile, SavedInCrLfOverwrittenAndOwnerOnly) {
  writeRaw("a1u.txt", "old content that is longer than the new one\r\n");
  chmod("a1u.txt", 0644);
  saveLines({"START TRANSACTION;", "INSERT INTO zaci SET HESLO='tajn\xE9';", "commit;"}, "a1u.txt");
  EXPECT_EQ(readFile("a1u.txt"), "START TRANSACTION;\r\nINSERT INTO zaci SET HESLO='tajn\xE9';\r\ncommit;\r\n");
  struct stat info {};
  ASSERT_EQ(stat("a1u.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  saveLines({"new"}, "fresh.txt");
  ASSERT_EQ(stat("fresh.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TraceFile, SavedLinesComeBackByteForByteWithTheirLoneCrAndLf) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"lone LF in a value", {"INSERT INTO t VALUES ('a\nb');"}},
      {"lone CR in a value", {"INSERT INTO t VALUES ('a\rb');"}},
      {"CR at a line's end, LF at the next one's start", {"('x\r", "\ny')", ";"}},
      {"CR LF in a value", {"('a\r\nb')"}},
      {"empty lines", {"", "a", ""}},
  };
  for (const Case& c : cases) {
    saveLines(c.lines, "a1z12.txt");
    const std::vector<std::string> lines = loadSavedLines("a1z12.txt");
    // Joined as the script runner joins them, they give the saved text.
    EXPECT_EQ(joined(lines, "\r\n"), joined(c.lines, "\r\n")) << c.name;
  }
  writeRaw("a.txt", "a\r\nb");
  EXPECT_EQ(bracketed(loadSavedLines("a.txt")), "[a][b]") << "a last line without its end";
}

TEST_F(TraceFile, FileErrors) {
  writeRaw("file", "x");
  try {
    saveLines({"x"}, "file/a.txt");
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "Cannot create file \"file/a.txt\". Not a directory");
  }
  try {
    loadSavedLines("missing.txt");
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "Cannot open file \"missing.txt\". No such file or directory");
  }
  if (geteuid() != 0) {  // root writes into read-only directories
    mkdir("ro", 0500);
    try {
      saveLines({"x"}, "ro/a.txt");
      FAIL() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.message(), "Cannot create file \"ro/a.txt\". Permission denied");
    }
  }
}

TEST_F(TraceFile, ReplacedWholeOrNotAtAll) {
  chmod(".", 0755);  // reachable for the ordinary user
  // A folder the program may not write into: the save fails and the old protocol keeps its content.
  mkdir("ro", 0755);
  writeRaw("ro/izmeny.txt", "old\r\n");
  chmod("ro/izmeny.txt", 0666);
  chmod("ro", 0555);
  std::string error;
  {
    AsOrdinaryUser user;
    try {
      saveLines({"new"}, "ro/izmeny.txt");
    } catch (const AppError& e) {
      error = e.message();
    }
  }
  chmod("ro", 0755);
  EXPECT_EQ(error, "Cannot create file \"ro/izmeny.txt\". Permission denied");
  EXPECT_EQ(readFile("ro/izmeny.txt"), "old\r\n");
  EXPECT_EQ(listing("ro"), "izmeny.txt ") << "no temporary file is left behind";

  // Another user's file that the program may write but not chmod, in a folder it may write into: replaced
  // whole by an owner-only file of the program's user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  mkdir("rw", 0777);
  chmod("rw", 0777);  // whatever the umask took away
  writeRaw("rw/izmeny.txt", "old\r\n");
  ASSERT_EQ(chown("rw/izmeny.txt", AsOrdinaryUser::kNobody - 1, AsOrdinaryUser::kNobody - 1), 0);
  chmod("rw/izmeny.txt", 0666);
  {
    AsOrdinaryUser user;
    saveLines({"new"}, "rw/izmeny.txt");
  }
  EXPECT_EQ(readFile("rw/izmeny.txt"), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat("rw/izmeny.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, AsOrdinaryUser::kNobody);
  EXPECT_EQ(listing("rw"), "izmeny.txt ");
}

TEST_F(TraceFile, DeleteFile) {
  writeRaw("a1p.txt", "x");
  deleteFile("a1p.txt");
  EXPECT_NE(access("a1p.txt", F_OK), 0);
  deleteFile("a1p.txt");  // missing: no error
}

}  // namespace
