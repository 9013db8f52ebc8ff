#include "app/window/queued_shell.h"

#include <QThread>

bool QueuedShell::onTargetThread() const { return QThread::currentThread() == object_->thread(); }

template <typename Call>
void QueuedShell::post(Call&& call) {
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

std::string QueuedShell::schoolIco() const {
  std::string ico;
  ask([&] { ico = target_.schoolIco(); });
  return ico;
}

std::string QueuedShell::settingsFile() const {
  std::string path;
  ask([&] { path = target_.settingsFile(); });
  return path;
}

void QueuedShell::setButtonEnabled(Button button, bool enabled) {
  post([this, button, enabled] { target_.setButtonEnabled(button, enabled); });
}

void QueuedShell::setButtonVisible(Button button, bool visible) {
  post([this, button, visible] { target_.setButtonVisible(button, visible); });
}

void QueuedShell::setStatus(const std::string& text) {
  post([this, text] { target_.setStatus(text); });
}

void QueuedShell::setProgressVisible(bool visible) {
  post([this, visible] { target_.setProgressVisible(visible); });
}

void QueuedShell::setProgressMinimum(int minimum) {
  post([this, minimum] { target_.setProgressMinimum(minimum); });
}

void QueuedShell::setProgressMaximum(int maximum) {
  post([this, maximum] { target_.setProgressMaximum(maximum); });
}

void QueuedShell::setProgressPosition(int position) {
  post([this, position] { target_.setProgressPosition(position); });
}

void QueuedShell::processMessages() {
  if (onTargetThread()) target_.processMessages();
}

BoxAnswer QueuedShell::messageBox(BoxKind kind, const std::string& text) {
  BoxAnswer answer = BoxAnswer::Ok;
  ask([&] { answer = target_.messageBox(kind, text); });
  return answer;
}

void QueuedShell::dotaz(const std::string& text, DotazIcon icon) {
  ask([&] { target_.dotaz(text, icon); });
}

void QueuedShell::showWorking(const std::string& text) {
  post([this, text] { target_.showWorking(text); });
}

void QueuedShell::hideWorking() {
  post([this] { target_.hideWorking(); });
}

void QueuedShell::freeWorking() {
  post([this] { target_.freeWorking(); });
}

void QueuedShell::showProtocol(const std::string& fileName) {
  ask([&] { target_.showProtocol(fileName); });
}

bool QueuedShell::startProgram(const std::string& commandLine, bool hidden, bool wait) {
  return target_.startProgram(commandLine, hidden, wait);
}

void QueuedShell::terminateApplication() {
  post([this] { target_.terminateApplication(); });
}
