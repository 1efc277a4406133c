/*
 * Blocks a set of signals and takes them with sigwait on one thread, which passes them to a
 * callback. The destructor sets a flag, then signals that thread so it wakes and returns. Separate
 * functions end the process by a signal and fill closed standard descriptors.
 */
#include "programs/shared/signal_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace gs {

SignalWatch::SignalWatch(std::initializer_list<int> signals, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  sigemptyset(&signals_);
  for (const int s : signals) sigaddset(&signals_, s);
  // Even an empty list needs one signal that can wake the thread for the destructor.
  wakeSignal_ = signals.size() > 0 ? *signals.begin() : SIGTERM;
  sigaddset(&signals_, wakeSignal_);
  pthread_sigmask(SIG_BLOCK, &signals_, &before_);
  thread_ = std::thread([this] {
    for (;;) {
      int s = 0;
      if (sigwait(&signals_, &s) != 0) continue;
      if (stopping_) return;
      onSignal_(s);
    }
  });
}

SignalWatch::~SignalWatch() {
  stopping_ = true;
  pthread_kill(thread_.native_handle(), wakeSignal_);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void endBySignal(int signal) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  // Still blocked, as it is on the watch's own thread, the raised signal would only stay pending.
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  // A signal whose plain action is not to end the process.
  std::_Exit(128 + signal);
}

void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, normally fd itself, since the lower ones are already
    // open.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened < 0) std::_Exit(1);  // no /dev/null: nothing can be trusted to go where it should
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace gs
