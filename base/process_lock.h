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
  // What the lock stands on (see ProcessLock::what); empty where it was not reached.
  std::string what;
};

class ProcessLock {
 public:
  // Locks the file `name` in the folder at `folder` (made where missing, never through a link)
  // and writes this process's id into it.
  static Result<ProcessLock, LockRefusal> InFolder(const std::string& folder,
                                                   const std::string& name);
  // Locks what `name` stands for across the machine, for every user: a lock file in `folder`,
  // or on Windows a named mutex in the Global namespace. `name` may hold any character; it is
  // made into a file name.
  static Result<ProcessLock, LockRefusal> Named(const std::string& name, const std::string& folder);
  // A lock file in `folder` named for `name` as Named makes it, on every system.
  static Result<ProcessLock, LockRefusal> NamedInFolder(const std::string& name,
                                                        const std::string& folder);
  // Locks the device node at `path` itself (not on Windows): whoever may open the device for
  // reading and writing shares the lock, and nobody else can take it or block it. Refused for
  // anything but a character device, and never taken through a link.
  static Result<ProcessLock, LockRefusal> OnDeviceNode(const std::string& path);
  // A lock that holds nothing, for what no other program can reach.
  static ProcessLock Unneeded();

  // What the lock stands on: the lock file, the device node (its path, device and inode) or the
  // mutex's name. A second lock of the same thing in this process is refused with the same.
  const std::string& what() const;

  ProcessLock(ProcessLock&&) noexcept;
  ProcessLock& operator=(ProcessLock&&) noexcept;
  ~ProcessLock();

 private:
  struct Handle;
  explicit ProcessLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace quorvane
