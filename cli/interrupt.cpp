/*
 * Passes the first stop signal to the listening job as a request, and ends the process by the
 * signal when no job listens or an earlier signal was already taken. Handler and ordinary code
 * share only the two atomics below.
 */
#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "base/os.h"

namespace quorvane::cli {
namespace {

// Reached from the signal handler: lock-free atomics only.
std::atomic<StopRequest*> g_listening{nullptr};
std::atomic<int> g_signal{0};

static_assert(std::atomic<StopRequest*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  StopRequest* stop = g_listening.load();
  int expected = 0;
  // The exchange succeeds only while g_signal is 0, so the first signal is kept for
  // InterruptSignal and a later one fails here.
  if (stop == nullptr || !g_signal.compare_exchange_strong(expected, signal))
    os::EndBySignal(signal);
  stop->requested.store(true);
  os::CatchAgain(signal, OnInterrupt);
}

}  // namespace

void CatchInterrupts() {
  os::CatchStopSignals(OnInterrupt);
}

InterruptListener::InterruptListener(StopRequest& stop) {
  g_listening.store(&stop);
}

InterruptListener::~InterruptListener() {
  g_listening.store(nullptr);
}

int InterruptSignal() {
  return g_signal.load();
}

}  // namespace quorvane::cli
