/*
 * Implements the shell's calls by recording them. Each call updates its public field, and most
 * also append a line to `events`, with cp1250 text turned into UTF-8 so tests compare readable
 * strings. eventText renders all events one per line, and boxText only those starting with "box ".
 * Confirmation boxes take their answers from the front of `answers`.
 */
#include "support/recording_shell.h"

#include "base/cp1250.h"

std::string RecordingShell::eventText() const {
  std::string out;
  for (const auto& e : events) out += e + "\n";
  return out;
}

std::string RecordingShell::boxText() const {
  std::string out;
  for (const auto& e : events)
    if (e.rfind("box ", 0) == 0) out += e + "\n";
  return out;
}

void RecordingShell::setButtonEnabled(Button button, bool enabled) {
  const int number = static_cast<int>(button);
  // Indexed by the button's enum value, which also names it in the event, e.g. "Button2 disabled".
  buttonEnabled[number] = enabled;
  events.push_back("Button" + std::to_string(number) + (enabled ? " enabled" : " disabled"));
}

void RecordingShell::setButtonVisible(Button button, bool visible) {
  const int number = static_cast<int>(button);
  buttonVisible[number] = visible;
  events.push_back("Button" + std::to_string(number) + (visible ? " shown" : " hidden"));
}

void RecordingShell::showStatus(const std::string& text, OperatorMessage) {
  // `status` keeps the cp1250 bytes as given, while the event line and onStatus get UTF-8.
  status = text;
  events.push_back("status: " + utf8FromCp1250(text));
  if (onStatus) onStatus(utf8FromCp1250(text));
}

void RecordingShell::setProgressVisible(bool visible) {
  // Only changes are logged, so repeated hides add one line.
  if (visible != progressVisible) events.push_back(visible ? "progress shown" : "progress hidden");
  progressVisible = visible;
}

void RecordingShell::setProgressMaximum(int maximum) {
  progressMaximum = maximum;
  events.push_back("progress maximum " + std::to_string(maximum));
}

void RecordingShell::setProgressPosition(int position) {
  progressPosition = position;
  // Positions are counted, not logged, so long runs do not flood `events`.
  ++progressUpdates;
}

BoxAnswer RecordingShell::showBox(BoxKind kind, const std::string& text, OperatorMessage) {
  const char* kindName = kind == BoxKind::Information ? "information"
                         : kind == BoxKind::Error     ? "error"
                                                      : "confirmation";
  events.push_back(std::string("box ") + kindName + ": " + utf8FromCp1250(text));
  // Information and error boxes are answered Ok without using up `answers`.
  if (kind != BoxKind::Confirmation) return BoxAnswer::Ok;
  // With no queued answer a confirmation gets No.
  if (answers.empty()) return BoxAnswer::No;
  const BoxAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void RecordingShell::showProtocol(const std::string& fileName) {
  events.push_back("protocol shown: " + utf8FromCp1250(fileName));
  // The callback gets the file name unconverted, as cp1250 bytes.
  if (onShowProtocol) onShowProtocol(fileName);
}
