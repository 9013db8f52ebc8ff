#pragma once

#include <QTimer>
#include <string>

/// Answers every modal box of the program as it opens, for the life of the object: a standard message box with
/// OK (No for a question), `dotaz` with its first button. Records each box's text (UTF-8) as a line of `seen`.
class BoxAnswerer {
 public:
  BoxAnswerer();
  std::string seen;

 private:
  QTimer timer_;
};
