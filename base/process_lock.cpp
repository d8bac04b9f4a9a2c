#include "base/process_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/regular_file.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>
#endif

namespace quorvane {
namespace {

// `name` as a file name: letters, digits, '-', '_' and '.' kept, anything else as %XX.
std::string FileName(const std::string& name) {
  // '%' is escaped too, so different names cannot become the same file name. A leading '.' is
  // escaped as well: "a/b" gives "a%2Fb" and ".." gives "%2E.".
  std::string file;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') || c == '-' || c == '_' || (c == '.' && !file.empty())) {
      file += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      file += escaped;
    }
  }
  return file;
}

}  // namespace

#ifndef _WIN32

struct ProcessLock::Handle {
  int fd = -1;
  std::string what;
  ~Handle() {
    if (fd >= 0) close(fd);  // the system lets go of the lock with it
  }
};

namespace {

// The process id a lock file holds; 0 where it holds none.
long Holder(int fd) {
  char text[32] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Takes the lock on the open `fd`, which stands on `what`, and hands it over; `holder` tells who
// holds it where it is taken already. The descriptor is closed where the lock is refused.
Result<int, LockRefusal> Flock(int fd, const std::string& what, long (*holder)(int)) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int cause = errno;
  LockRefusal refusal{0, cause == EWOULDBLOCK, {}, what};
  if (refusal.held) refusal.holder = holder(fd);
  close(fd);
  refusal.message = !refusal.held ? "Cannot take the lock " + what + ": " + SystemText(cause)
                    : refusal.holder > 0
                        ? what + " is held by process " + std::to_string(refusal.holder)
                        : what + " is held by another program";
  return refusal;
}

// The locked file's descriptor.
Result<int, LockRefusal> LockAt(int folder, const std::string& path, const std::string& name) {
  const int fd = openat(folder, name.c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    return LockRefusal{0, false, "Cannot open the lock " + path + ": " + SystemText(errno), path};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return LockRefusal{0, false, "The lock " + path + " is not a regular file.", path};
  }
  auto locked = Flock(fd, path, Holder);
  if (!locked) return locked.error();
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds all the same; only the name of its holder is missing.
  }
  return fd;
}

Result<int, LockRefusal> LockIn(const std::string& folder, const std::string& name) {
  std::error_code error;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST &&
      !std::filesystem::create_directories(folder, error)) {
    return LockRefusal{0, false, "Cannot make the folder " + folder + ": " + SystemText(errno),
                       folder};
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    return LockRefusal{0, false, "Cannot open the folder " + folder + ": " + SystemText(errno),
                       folder};
  }
  auto locked = LockAt(dir, folder + "/" + name, name);
  close(dir);
  return locked;
}

// "MAJ:MIN:INODE", as the system's table of locks names the file a lock stands on.
std::string LockedFileKey(const struct stat& info) {
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return key;
}

// The process that holds a flock on the file open at `fd`, as the system's table of locks
// tells it (Linux); 0 where it does not.
long NodeHolder(int fd) {
  struct stat info {};
  std::FILE* table = fstat(fd, &info) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
  if (table == nullptr) return 0;
  const std::string key = LockedFileKey(info);
  long holder = 0;
  char line[256];
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:1027 0 EOF"; a line of a waiter starts "1: ->".
  for (int lines = 0; holder == 0 && lines < 100000 && std::fgets(line, sizeof line, table);
       ++lines) {
    char kind[16] = {}, file[64] = {};
    long pid = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %63s", kind, &pid, file) == 3 &&
        std::string(kind) == "FLOCK" && key == file) {
      holder = pid;
    }
  }
  std::fclose(table);
  return holder;
}

}  // namespace

Result<ProcessLock, LockRefusal> ProcessLock::OnDeviceNode(const std::string& path) {
  // Opened for writing as well: only who may write to the device may keep others off it.
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return LockRefusal{0, false, "Cannot open " + path + ": " + SystemText(errno), path};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
    close(fd);
    return LockRefusal{0, false, path + " is not a device.", path};
  }
  const std::string what = path + " (" + LockedFileKey(info) + ")";
  auto locked = Flock(fd, what, NodeHolder);
  if (!locked) return locked.error();
  auto handle = std::make_unique<Handle>();
  handle->fd = locked.value();
  handle->what = what;
  return ProcessLock(std::move(handle));
}

Result<ProcessLock, LockRefusal> ProcessLock::InFolder(const std::string& folder,
                                                       const std::string& name) {
  auto locked = LockIn(folder, name);
  if (!locked) return locked.error();
  auto handle = std::make_unique<Handle>();
  handle->fd = locked.value();
  handle->what = folder + "/" + name;
  return ProcessLock(std::move(handle));
}

Result<ProcessLock, LockRefusal> ProcessLock::Named(const std::string& name,
                                                    const std::string& folder) {
  return NamedInFolder(name, folder);
}

#else

struct ProcessLock::Handle {
  HANDLE handle = nullptr;
  bool mutex = false;
  std::string what;
  // A file lock goes with its handle, but a mutex is released first so that the next taker does
  // not find it abandoned. Windows lets only the thread that took a mutex release it, so the lock
  // should be destroyed on that thread.
  ~Handle() {
    if (handle == nullptr) return;
    if (mutex) ReleaseMutex(handle);
    CloseHandle(handle);
  }
};

Result<ProcessLock, LockRefusal> ProcessLock::InFolder(const std::string& folder,
                                                       const std::string& name) {
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "\\" + name;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LockRefusal{0, false, "Cannot open the lock " + path, path};
  }
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    char text[32] = {};
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = 1;
    ReadFile(file, text, sizeof text - 1, &got, &at);
    CloseHandle(file);
    const long holder = std::strtol(text, nullptr, 10);
    return LockRefusal{holder, true, path + " is held by process " + std::to_string(holder), path};
  }
  // The id is kept past the locked first byte, where another process may read it.
  const std::string pid = std::to_string(_getpid()) + "\n";
  OVERLAPPED at{};
  at.Offset = 1;
  DWORD written = 0;
  WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, &at);
  auto handle = std::make_unique<Handle>();
  handle->handle = file;
  handle->what = path;
  return ProcessLock(std::move(handle));
}

Result<ProcessLock, LockRefusal> ProcessLock::Named(const std::string& name, const std::string&) {
  // The folder stands for the machine here: the mutex's name is the machine's.
  const std::string global = "Global\\quorvane-" + FileName(name);
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, global.c_str());
  if (mutex == nullptr) {
    // Another user's program made it and keeps it: the device is theirs meanwhile.
    const bool theirs = GetLastError() == ERROR_ACCESS_DENIED;
    return LockRefusal{
        0, theirs,
        theirs ? global + " is held by another user's program" : "Cannot make the lock " + global,
        global};
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return LockRefusal{0, true, global + " is held by another program", global};
  }
  auto handle = std::make_unique<Handle>();
  handle->handle = mutex;
  handle->mutex = true;
  handle->what = global;
  return ProcessLock(std::move(handle));
}

Result<ProcessLock, LockRefusal> ProcessLock::OnDeviceNode(const std::string& path) {
  return LockRefusal{0, false, "Devices are locked by their names here: " + path, path};
}

#endif

Result<ProcessLock, LockRefusal> ProcessLock::NamedInFolder(const std::string& name,
                                                            const std::string& folder) {
  return InFolder(folder, "quorvane-" + FileName(name));
}

ProcessLock ProcessLock::Unneeded() {
  return ProcessLock(std::make_unique<Handle>());
}

const std::string& ProcessLock::what() const {
  return handle_->what;
}

// These members are defined here, where Handle is complete, because destroying the unique_ptr
// needs its destructor. A moved-from lock has no handle and releases nothing.
ProcessLock::ProcessLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ProcessLock::ProcessLock(ProcessLock&&) noexcept = default;
ProcessLock& ProcessLock::operator=(ProcessLock&&) noexcept = default;
ProcessLock::~ProcessLock() = default;

}  // namespace quorvane
