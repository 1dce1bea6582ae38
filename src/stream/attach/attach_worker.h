#pragma once

#include <mutex>
#include <thread>

namespace ZR::Store {

// A mutex for two threads that both want it most of the time: whoever waits is next, however soon
// the other comes back.
class TurnTakingMutex {
 public:
  void lock() {
    const std::lock_guard nextInLine(queue_);
    turn_.lock();
  }
  void unlock() { turn_.unlock(); }

 private:
  std::mutex queue_;
  std::mutex turn_;
};

class ModelAttacher;

// The thread that carries out attach requests while the stream's own thread is between requests.
// It holds `mutex` for one attach at a time. Destroying it waits for the attach in hand, so the
// mutex must not be held then.
class AttachWorker {
 public:
  AttachWorker(ModelAttacher& attacher, TurnTakingMutex& mutex);

 private:
  void WorkerLoop(const std::stop_token& stop);
  void RunPass(const std::stop_token& stop);
  bool ProcessOne();

  ModelAttacher& attacher_;
  TurnTakingMutex& mutex_;
  std::jthread thread_;
};

}  // namespace ZR::Store
