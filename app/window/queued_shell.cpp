/*
 * Forwards each Shell call to the wrapped shell through inner(), either directly when the caller
 * is already on the target object's thread or as a queued Qt call. post copies its arguments into
 * the lambda and returns, so the caller's values may be gone before the call runs. ask captures by
 * reference and waits through a blocking queued connection, so the caller's locals outlive the
 * call.
 */
#include "app/window/queued_shell.h"

#include <QThread>

// The thread is looked up on each call, from the object's current thread.
bool QueuedShell::onTargetThread() const { return QThread::currentThread() == object_->thread(); }

template <typename Call>
void QueuedShell::post(Call&& call) {
  // The direct call also keeps ask from using a blocking queued connection on its own thread,
  // which would wait forever.
  if (onTargetThread())
    call();
  else
    QMetaObject::invokeMethod(object_, std::forward<Call>(call), Qt::QueuedConnection);
}

template <typename Call>
void QueuedShell::ask(Call&& call) const {
  if (onTargetThread())
    call();
  else
    QMetaObject::invokeMethod(object_, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

void QueuedShell::setButtonEnabled(Button button, bool enabled) {
  post([this, button, enabled] { inner().setButtonEnabled(button, enabled); });
}

void QueuedShell::setButtonVisible(Button button, bool visible) {
  post([this, button, visible] { inner().setButtonVisible(button, visible); });
}

void QueuedShell::showStatus(const std::string& text, OperatorMessage message) {
  // The text is copied into the lambda, because the queued call can run after the caller's string
  // has gone.
  post([this, text, message] { inner().showStatus(text, message); });
}

void QueuedShell::setProgressVisible(bool visible) {
  post([this, visible] { inner().setProgressVisible(visible); });
}

void QueuedShell::setProgressMaximum(int maximum) {
  post([this, maximum] { inner().setProgressMaximum(maximum); });
}

void QueuedShell::setProgressPosition(int position) {
  post([this, position] { inner().setProgressPosition(position); });
}

BoxAnswer QueuedShell::showBox(BoxKind kind, const std::string& text, OperatorMessage message) {
  BoxAnswer answer = BoxAnswer::Ok;
  // Capturing by reference is sound here only because ask returns after the call has run.
  ask([&] { answer = inner().showBox(kind, text, message); });
  return answer;
}

void QueuedShell::showProtocol(const std::string& fileName) {
  ask([&] { inner().showProtocol(fileName); });
}

void QueuedShell::beginStage(const std::string& name) {
  post([this, name] { inner().beginStage(name); });
}

void QueuedShell::stageRows(int rows) {
  post([this, rows] { inner().stageRows(rows); });
}
