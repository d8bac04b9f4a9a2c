#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quorvane::cli {
namespace {

// Reached from the signal handler: lock-free atomics only.
std::atomic<StopRequest*> g_listening{nullptr};
std::atomic<int> g_signal{0};

static_assert(std::atomic<StopRequest*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

[[noreturn]] void EndNow(int signal) {
#ifdef _WIN32
  std::_Exit(128 + signal);
#else
  // As if the signal had not been caught, so the parent sees what ended it.
  std::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
#endif
}

extern "C" void OnInterrupt(int signal) {
  StopRequest* stop = g_listening.load();
  int expected = 0;
  if (stop == nullptr || !g_signal.compare_exchange_strong(expected, signal)) EndNow(signal);
  stop->requested.store(true);
#ifdef _WIN32
  std::signal(signal, OnInterrupt);  // the handler is reset on each signal there
#endif
}

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::signal(SIGBREAK, OnInterrupt);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a transfer under way finishes; the job stops after it
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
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
