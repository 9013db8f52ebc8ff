// lunvera-bench: runs one operation (the change import or the upload) against given servers through the
// program's own code and reports its wall time and the process's peak memory. scripts/bench.sh starts the
// servers, loads the sample school, runs each operation in a fresh process of this program and compares it
// with the servers' own clients replaying the same statements.
//
//   lunvera-bench import|upload --web-host H --web-port P --web-user U --web-password W --web-db D
//                 --canteen-port P [--canteen-host H] [--canteen-user U] [--canteen-password W]
//                 [--canteen-db D] [--web-ssl-mode MODE] [--web-ssl-ca FILE]
//     MODE: the web connection's SslMode (default DISABLED); FILE: its SslCa.
//     Prints one line "operation=<name> wall_s=<seconds> cpu_s=<seconds> maxrss_kb=<peak resident KiB>
//     web_thread=<id>" (cpu_s: the process's user and system time so far), then a line "status <seconds> s:
//     <text>" for each status text shown (the time until the next one) and the operation's boxes.
//     Exits 1 when the operation threw or did not end with its success box.
//   lunvera-bench upload-window --settings FILE
//     The upload through the real main window (TForm1 reading the settings file FILE as the program reads its own,
//     Button2 clicked, its boxes answered); prints the first line as above and the boxes. Exits 1 unless the only
//     box was the success box.
//   lunvera-bench capture-web --web-host H --web-port P --web-user U [--web-password W] --thread N --out FILE
//   lunvera-bench capture-canteen --log FILE --out FILE
//     Write the replay scripts of the statements one operation sent (see statement_capture.h) and print
//     "requests=<n> statements=<n> bytes=<total> largest=<bytes of the largest request>".
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "bench/statement_capture.h"
#include "db/components.h"
#include "import/change_import.h"
#include "shell/run_context.h"
#include "support/recording_shell.h"
#include "upload/upload_run.h"

namespace {

// A RecordingShell that also notes when each status text was shown, so a run can be cut into its stages.
class TimingShell : public RecordingShell {
 public:
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, std::string>> statuses;

  void showStatus(const std::string& text, OperatorMessage message) override {
    statuses.emplace_back(Clock::now(), text);
    RecordingShell::showStatus(text, message);
  }
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "lunvera-bench: " << problem << "\n"
            << "usage: lunvera-bench import|upload|capture-web|capture-canteen --web-host H --web-port P --web-user U "
               "--web-password W "
               "--web-db D --canteen-port P [--canteen-host H] [--canteen-user U] [--canteen-password W] "
               "[--canteen-db D]\n"
               "       lunvera-bench upload-window --settings FILE\n";
  std::exit(2);
}

// The first report line: wall time of the operation, the process's CPU time and peak memory so far.
void printReport(const std::string& operation, double wall, unsigned long webThread) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("operation=%s wall_s=%.3f cpu_s=%.3f maxrss_kb=%ld web_thread=%lu\n", operation.c_str(), wall, cpu,
              usage.ru_maxrss, webThread);
}

// Answers each message box the window shows with its default button, as an operator would, and keeps its text.
class BoxAnswerer : public QObject {
 public:
  std::string texts;

  BoxAnswerer() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      texts += "box: " + box->text().toStdString() + "\n";
      QAbstractButton* button = box->defaultButton();
      if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
      if (button != nullptr)
        button->click();
      else
        box->reject();
    });
    timer_.start(10);
  }

 private:
  QTimer timer_;
};

// The upload as the operator starts it: the real main window (on the platform QT_QPA_PLATFORM names, offscreen
// in the benchmark) with its progress bar and status, its settings read from `settingsPath` when it is first
// shown, Button2 clicked, the final box answered.
int uploadThroughWindow(char* program, const std::string& settingsPath) {
  int argc = 1;
  char* argv[] = {program, nullptr};
  QApplication application(argc, argv);
  TForm1 form(settingsPath);
  form.show();
  QCoreApplication::processEvents();  // the window's first showing reads the settings file
  BoxAnswerer answerer;
  const auto start = std::chrono::steady_clock::now();
  form.Button2Click(form.Button2);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  printReport("upload-window", wall.count(), form.components().ZConnection1.threadId());
  std::fputs(answerer.texts.c_str(), stdout);
  if (answerer.texts != "box: Přeneseno na server.\n") {
    std::printf("error: the upload did not end with its success box alone\n");
    return 1;
  }
  return 0;
}

int printSummary(const CaptureSummary& summary) {
  std::printf("requests=%zu statements=%zu bytes=%zu largest=%zu\n", summary.requests, summary.statements,
              summary.bytes, summary.largest);
  return 0;
}

// Seconds from each status text to the next one (the last to the end of the operation).
void printStatusTimes(const TimingShell& shell, TimingShell::Clock::time_point start,
                      std::chrono::duration<double> wall) {
  for (size_t i = 0; i < shell.statuses.size(); ++i) {
    const auto until = i + 1 < shell.statuses.size()
                           ? shell.statuses[i + 1].first
                           : start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wall);
    const std::chrono::duration<double> spent = until - shell.statuses[i].first;
    std::printf("status %.3f s: %s\n", spent.count(), utf8FromCp1250(shell.statuses[i].second).c_str());
  }
}

// Runs the import or the upload for the sample school and prints its report; 1 when it failed.
int runOperation(const std::string& operation, const WebSettings& web, const CanteenSettings& canteen) {
  TimingShell shell;
  Components c(web, canteen);
  std::string failure;
  const auto start = std::chrono::steady_clock::now();
  try {
    const RunContext school{"60418273"};
    if (operation == "import")
      changeImport(shell, c, school);
    else
      uploadRun(shell, c, school);
  } catch (const AppError& error) {
    failure = utf8FromCp1250(error.message());
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const unsigned long webThread = c.ZConnection1.threadId();

  printReport(operation, wall.count(), webThread);
  printStatusTimes(shell, start, wall);
  const std::string boxes = shell.boxText();
  std::fputs(boxes.c_str(), stdout);
  if (!failure.empty()) {
    std::printf("error: %s\n", failure.c_str());
    return 1;
  }
  const char* success = operation == "import" ? "Změny zapsány." : "Přeneseno na server.";
  if (boxes.find(success) == std::string::npos) {
    std::printf("error: the operation did not end with \"%s\"\n", success);
    return 1;
  }
  return 0;
}

}  // namespace

static int run(int argc, char** argv) {
  if (argc < 2) usage("no operation given");
  const std::string operation = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) usage(std::string("no value for ") + argv[i]);
    options[argv[i]] = argv[i + 1];
  }
  auto option = [&](const std::string& name, const std::string& fallback = std::string()) {
    const auto it = options.find(name);
    if (it != options.end()) return it->second;
    if (fallback.empty()) usage("missing " + name);
    return fallback;
  };

  if (operation == "upload-window") return uploadThroughWindow(argv[0], option("--settings"));
  WebSettings web;
  if (operation == "capture-canteen") return printSummary(captureCanteenBatches(option("--log"), option("--out")));
  web.host = option("--web-host");
  web.port = std::stoi(option("--web-port"));
  web.user = option("--web-user");
  if (operation == "capture-web") {
    web.password = options.count("--web-password") ? options["--web-password"] : std::string();
    web.database = "mysql";
    return printSummary(captureWebStatements(web, std::stoul(option("--thread")), option("--out")));
  }
  if (operation != "import" && operation != "upload") usage("unknown operation " + operation);
  web.password = option("--web-password");
  web.database = option("--web-db");
  const std::optional<SslMode> sslMode = sslModeFromText(option("--web-ssl-mode", "DISABLED"));
  if (!sslMode) usage("unknown --web-ssl-mode " + options["--web-ssl-mode"]);
  web.sslMode = *sslMode;
  web.sslCa = options.count("--web-ssl-ca") ? options["--web-ssl-ca"] : std::string();
  CanteenSettings canteen;
  canteen.host = option("--canteen-host", "127.0.0.1");
  canteen.port = std::stoi(option("--canteen-port"));
  canteen.user = option("--canteen-user", "sa");
  canteen.password = option("--canteen-password", "Kpt#5093");
  canteen.database = option("--canteen-db", "TORAS_RADAZAD_BRELO");

  return runOperation(operation, web, canteen);
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lunvera-bench: %s\n", error.what());
    return 1;
  }
}
