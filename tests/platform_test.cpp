/*
 * Checks the platform layer against a POSIX shell and /proc. Command lines split into words by
 * Windows quoting rules, and StartProgram runs such a line with or without waiting, keeping the
 * test's open descriptors from the child. fileTimeDos reads a file's time in two-second steps, and
 * the program's own directory and file name are found.
 */
#include "base/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/files.h"

namespace {

TEST(Platform, SplitCommandLine) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"notepad izmeny.txt", "[notepad][izmeny.txt]"},
      {"  notepad   a\tb  ", "[notepad][a][b]"},
      {"\"C:\\Program Files\\setup.exe\" /S", "[C:\\Program Files\\setup.exe][/S]"},
      {"C:\\dir\\\"x y\" z", "[C:\\dir\\\"x][y z]"},  // backslashes in the program name are plain
      {"p \"a b\" c", "[p][a b][c]"},
      {"p a\"b c\"d", "[p][ab cd]"},
      {"p \\\"a", "[p][\"a]"},
      {"p \\\\\"a b\"", "[p][\\a b]"},
      {"p \\\\\\\"a", "[p][\\\"a]"},
      {"p a\\\\b", "[p][a\\\\b]"},
      {"p \"\"", "[p][]"},
      {"p \"a\"\"b\" c",
       "[p][a\"b c]"},  // "" inside quotes: a quote, and the grouping ends (the next quote opens it again)
      {"p \"a\"\"b c\"", "[p][a\"b][c]"},
      {"p \"unterminated arg", "[p][unterminated arg]"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bracketed(splitCommandLine(c.line)), c.expected) << c.line;
}

TEST(Platform, StartProgramWaitsForTheEnd) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("out.txt").toStdString();
  // The quoted argument reaches the shell as one word; the sleep shows that the call waits.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartProgram("sh -c \"sleep 0.3; printf '%s|' \\\"$0\\\" > " + out + "\" \"two words\"", false, true));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(readFile(out), "two words|");
}

TEST(Platform, StartProgramPassesNoOpenFiles) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("fds.txt").toStdString();
  const int fd = open("/dev/null", O_RDONLY);  // without close-on-exec
  // Descriptors 0 to 2 are the standard streams, so the opened one is 3 or more and can be told
  // apart from them.
  ASSERT_GE(fd, 3);
  ASSERT_TRUE(StartProgram("sh -c \"ls /proc/self/fd > " + out + "\"", false, true));
  close(fd);
  std::ifstream in(out);
  std::string line;
  int count = 0;
  bool inherited = false;
  while (std::getline(in, line)) {
    ++count;
    if (line == std::to_string(fd)) inherited = true;
  }
  // Any listing at all shows the child ran; the test's descriptor number must be absent from it.
  EXPECT_GT(count, 0);
  EXPECT_FALSE(inherited) << "descriptor " << fd << " reached the child";
}

TEST(Platform, StartProgramWithoutWaitReturnsAtOnce) {
  QTemporaryDir dir;
  const std::string flag = dir.filePath("done").toStdString();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartProgram("sh -c \"sleep 3; touch " + flag + "\"", false, false));
  // Returned before the program ended: its file is not there yet.
  EXPECT_NE(access(flag.c_str(), F_OK), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // Then polls up to 400 times at 50 ms each, 20 s in all, for the file, which shows the program
  // did run.
  for (int i = 0; i < 400 && access(flag.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(access(flag.c_str(), F_OK), 0);
}

TEST(Platform, StartProgramMissing) {
  // An unknown program, an empty line with no words, and a missing absolute path each return
  // false, whether waiting or not.
  EXPECT_FALSE(StartProgram("no-such-program-lunvera-test arg", false, true));
  EXPECT_FALSE(StartProgram("", false, false));
  EXPECT_FALSE(StartProgram("/nonexistent/setup.exe", false, false));
}

TEST(Platform, FileTimeDosRoundsOddSecondsDown) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("f.txt").toStdString();
  std::ofstream(path) << "x";
  std::tm local{};
  local.tm_year = 2016 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 4;
  local.tm_hour = 7;
  local.tm_min = 5;
  // -1 lets mktime decide daylight saving for this local time.
  local.tm_isdst = -1;
  struct Case {
    int second;
    const char* expected;
  } cases[] = {
      {9, "2016-01-04 07:05:08"}, {8, "2016-01-04 07:05:08"}, {59, "2016-01-04 07:05:58"}, {1, "2016-01-04 07:05:00"}};
  for (const auto& c : cases) {
    local.tm_sec = c.second;
    std::tm copy = local;
    const std::time_t t = mktime(&copy);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(dateTimeLiteral(fileTimeDos(path)), c.expected) << c.second;
  }
  // A missing file reads as 0.
  EXPECT_EQ(fileTimeDos(dir.filePath("missing").toStdString()), 0.0);
}

TEST(Platform, ProgramDirectoryAndName) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  // The directory ends with a slash, so joining it with the file name gives the test binary's
  // executable path.
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(programFileName(), "platform_test");
  EXPECT_EQ(access((dir + programFileName()).c_str(), X_OK), 0);
}

}  // namespace
