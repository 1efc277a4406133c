#pragma once
// Signals that end a program, taken on a thread of their own rather than in a handler, so that
// what is done about them (ending the game as a closed window does, taking temporary files
// away) is ordinary code.

#include <signal.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <thread>

namespace gs {

class SignalWatch {
 public:
  // Blocks the signals in the calling thread, and so in every thread it starts from now on:
  // construct it before any other thread is started. onSignal runs on the watch's thread, once
  // for each signal that comes.
  SignalWatch(std::initializer_list<int> signals, std::function<void(int)> onSignal);
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  // Stops watching; the signals are unblocked again.
  ~SignalWatch();

 private:
  sigset_t signals_{};
  sigset_t before_{};
  int wakeSignal_ = 0;
  std::function<void(int)> onSignal_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Ends the process by the signal, as it would have ended had nobody watched for it (so the
// shell sees the signal in the exit status).
[[noreturn]] void endBySignal(int signal);

// Makes sure descriptors 0, 1 and 2 are open, /dev/null put on any that is not, before anything
// else is opened: otherwise the first file the program opens would take the place of a closed
// stderr and receive its messages. Opened for reading only, so that a write to a closed output
// still fails as it would have.
void openStandardDescriptors();

}  // namespace gs
