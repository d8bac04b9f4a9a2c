// A lock that one process of the machine holds at a time, released by the system when that
// process ends however it ends: one station per state folder and per inbox, one writer per
// device. Taking it never waits; where another process holds it, the refusal names that
// process.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"

namespace quorvane {

struct LockRefusal {
  long holder = 0;    // the process that holds it; 0 where that is not known
  bool held = false;  // false: the lock could not be taken for another reason
  std::string message;
};

class ProcessLock {
 public:
  // Locks the file `name` in the folder at `folder` (made where missing, never through a link)
  // and writes this process's id into it.
  static Result<ProcessLock, LockRefusal> InFolder(const std::string& folder,
                                                   const std::string& name);
  // Locks what `name` stands for across the machine, for every user: a lock file in `folder`
  // (see LockFolder), or on Windows a named mutex in the Global namespace. `name` may hold any
  // character; it is made into a file name.
  static Result<ProcessLock, LockRefusal> Named(const std::string& name, const std::string& folder);

  ProcessLock(ProcessLock&&) noexcept;
  ProcessLock& operator=(ProcessLock&&) noexcept;
  ~ProcessLock();

 private:
  struct Handle;
  explicit ProcessLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The folder for machine-wide device locks: QUORVANE_LOCK_DIR where set (a simulation sets it:
// beside its devices' flash, or empty where its devices live in one process alone), else the
// system's (/run/lock; on Windows "Global", the namespace of its named mutexes).
std::string LockFolder();

}  // namespace quorvane
