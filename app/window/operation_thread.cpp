#include "app/window/operation_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <stdexcept>

OperationThread::OperationThread() : thread_([this] { loop(); }) {}

OperationThread::~OperationThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void OperationThread::run(const std::function<void()>& job) {
  if (running_) throw std::logic_error("an operation is already running");
  if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
    throw std::logic_error("operations are started from the interface thread");
  running_ = true;
  finished_ = false;
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    error_ = nullptr;
  }
  wake_.notify_all();
  // Not exec(): a quit asked for meanwhile (the version check ends the program) must not end the wait early.
  while (!finished_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  running_ = false;
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    error = std::exchange(error_, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void OperationThread::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
    if (job_ == nullptr) return;
    const std::function<void()>* job = std::exchange(job_, nullptr);
    lock.unlock();
    std::exception_ptr error;
    try {
      (*job)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    error_ = error;
    // Queued behind every call the job made to the windows, so that all of them have been handled when run()
    // returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { finished_ = true; }, Qt::QueuedConnection);
  }
}
