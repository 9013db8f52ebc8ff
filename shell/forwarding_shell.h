#pragma once
// A Shell that passes every call on to another one: a wrapper derives from it and overrides only the calls it
// changes or watches.

#include <string>

#include "shell/shell.h"

class ForwardingShell : public Shell {
 public:
  /// `inner` must outlive this object.
  explicit ForwardingShell(Shell& inner) : inner_(inner) {}

  void setButtonEnabled(Button button, bool enabled) override { inner_.setButtonEnabled(button, enabled); }
  void setButtonVisible(Button button, bool visible) override { inner_.setButtonVisible(button, visible); }
  void showStatus(const std::string& text, OperatorMessage message) override { inner_.showStatus(text, message); }
  void setProgressVisible(bool visible) override { inner_.setProgressVisible(visible); }
  void setProgressMaximum(int maximum) override { inner_.setProgressMaximum(maximum); }
  void setProgressPosition(int position) override { inner_.setProgressPosition(position); }
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override {
    return inner_.showBox(kind, text, message);
  }
  void showProtocol(const std::string& fileName) override { inner_.showProtocol(fileName); }
  void beginStage(const std::string& name) override { inner_.beginStage(name); }
  void stageRows(int rows) override { inner_.stageRows(rows); }
  void keptFile(const std::string& path) override { inner_.keptFile(path); }

 protected:
  Shell& inner() const { return inner_; }

 private:
  Shell& inner_;
};
