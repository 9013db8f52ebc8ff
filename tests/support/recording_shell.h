#pragma once
// A Shell for tests and benchmarks: records what an operation shows as lines of UTF-8 text and answers
// confirmations from a queue. Progress positions are not recorded line by line (an upload sets one per row);
// the last position and the number of position changes are kept instead.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/shell.h"

class RecordingShell : public Shell {
 public:
  RecordingShell() = default;

  bool buttonEnabled[5] = {true, true, true, true, true};  // index 1..4
  bool buttonVisible[5] = {true, true, true, true, true};
  std::string status;  // Windows-1250
  bool progressVisible = false;
  int progressMaximum = 100;
  int progressPosition = 50;
  long progressUpdates = 0;

  /// Answers for the next confirmations, in order; when empty, a confirmation is answered No.
  std::deque<BoxAnswer> answers;
  /// Called after each status text is recorded, with the text in UTF-8: a test acts at a chosen step with it.
  std::function<void(const std::string& status)> onStatus;
  /// Called when the protocol is shown, after it is recorded; the operator has closed it when it returns.
  std::function<void(const std::string& fileName)> onShowProtocol;

  /// Everything shown, one line per event, in UTF-8: "Button1 disabled", "status: hotovo",
  /// "box information: Přeneseno na server.", "protocol shown: izmeny.txt", ...
  std::vector<std::string> events;
  /// The files keptFile named, in order (no event: they are the operation's files, not what the operator sees).
  std::vector<std::string> keptFiles;
  void keptFile(const std::string& path) override { keptFiles.push_back(path); }
  /// The events joined by "\n" (each followed by "\n").
  std::string eventText() const;
  /// Only the message boxes, joined like eventText().
  std::string boxText() const;

  void setButtonEnabled(Button button, bool enabled) override;
  void setButtonVisible(Button button, bool visible) override;
  void showStatus(const std::string& text, OperatorMessage message) override;
  void setProgressVisible(bool visible) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  void showProtocol(const std::string& fileName) override;
};
