#pragma once
// The Shell an operation on the worker thread talks to. Each call reaches the real shell (the main window, on the
// interface thread) as a queued call, in the order made. Two calls block the operation until the window has handled
// them: a message box (for the answer) and showProtocol (until the viewer is closed). Every other call returns at
// once. Calls made on the interface thread itself go straight through.

#include <QObject>

#include "shell/forwarding_shell.h"

class QueuedShell : public ForwardingShell {
 public:
  /// `target` is the shell that shows everything; `targetObject` the object of the thread it lives on (the main
  /// window). Both must outlive this object.
  QueuedShell(Shell& target, QObject* targetObject) : ForwardingShell(target), object_(targetObject) {}

  void setButtonEnabled(Button button, bool enabled) override;
  void setButtonVisible(Button button, bool visible) override;
  void showStatus(const std::string& text, OperatorMessage message) override;
  void setProgressVisible(bool visible) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  /// Waits until the window's viewer has been closed.
  void showProtocol(const std::string& fileName) override;
  void beginStage(const std::string& name) override;
  void stageRows(int rows) override;

 private:
  bool onTargetThread() const;
  /// Queues `call` to the target's thread and returns at once.
  template <typename Call>
  void post(Call&& call);
  /// Queues `call` to the target's thread and waits until it has run.
  template <typename Call>
  void ask(Call&& call) const;

  QObject* object_;
};
