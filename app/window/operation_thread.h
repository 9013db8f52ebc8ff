#pragma once
// The worker thread the operations run on, so that the interface thread stays in its event loop: the windows are
// painted and answer while a statement or a download runs. One thread serves every operation, so each database
// connection is always used from the same thread, one job after another.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class OperationThread {
 public:
  OperationThread();
  /// Stops and joins the worker. REQUIRES: no job running.
  ~OperationThread();
  OperationThread(const OperationThread&) = delete;
  OperationThread& operator=(const OperationThread&) = delete;

  /// Runs `job` on the worker. The calling (interface) thread keeps handling its events meanwhile: repaints,
  /// input and the queued calls the job makes to the windows. Returns when the job has ended and every call it
  /// queued has been handled, and rethrows whatever it threw, unchanged.
  /// REQUIRES: called on the interface thread while no other job runs (throws std::logic_error otherwise).
  void run(const std::function<void()>& job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* job_ = nullptr;  // the job to start, guarded by mutex_
  std::exception_ptr error_;                    // what the last job threw
  bool stop_ = false;
  bool running_ = false;   // interface thread only
  bool finished_ = false;  // interface thread only: the job has ended and its calls have been handled
  std::thread thread_;
};
