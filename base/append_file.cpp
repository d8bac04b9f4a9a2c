#include "base/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "base/guarded_folder.h"
#include "base/regular_file.h"
#ifndef _WIN32
#include "base/write_all.h"
#endif

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

// What a path names that is not a regular file, for a message; empty for a regular file.
std::string NotAFile(const std::filesystem::file_status& status) {
  // The caller's status follows links, so a link is judged by what it leads to. A socket falls to
  // the default.
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      return {};
    case std::filesystem::file_type::directory:
      return "is a folder, not a file";
    case std::filesystem::file_type::fifo:
      return "is a FIFO, not a file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "is a device, not a file";
    default:
      return "is not a regular file";
  }
}

// The first test compares the files themselves, so two hard links to one file match although their
// names differ. It fails when a file is missing, and the resolved names decide instead:
// "sub/../a.log" and "a.log" then come out the same when "sub" is no link.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  // A file not yet made: compare where the two names lead.
  const auto left = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  // A name that cannot be resolved counts as a different file.
  if (error) return false;
  const auto right = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  return !error && left == right;
}

#ifndef _WIN32
// `error` is set only when the answer is false.
bool Writable(const std::string& path, int& error) {
  if (access(path.c_str(), W_OK) == 0) return true;
  error = errno;
  return false;
}
#else
bool Writable(const std::string& path, int& error) {
  if (_access(path.c_str(), 2) == 0) return true;
  error = errno;
  return false;
}
#endif

}  // namespace

Status CheckAppendTarget(const std::string& path, const std::vector<std::string>& others) {
  if (path.empty()) return Error{"no file named"};
  for (const std::string& other : others) {
    // An empty name in `others` stands for no file and is passed over.
    if (!other.empty() && SameFile(path, other)) {
      return Error{path + " is a file this run reads or writes"};
    }
  }
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  int cause = 0;
  if (std::filesystem::exists(status)) {
    if (const std::string what = NotAFile(status); !what.empty()) return Error{path + " " + what};
    if (!Writable(path, cause)) return Error{path + ": " + SystemText(cause)};
    return Status::Ok();
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "a.log" has no parent part, which means the current folder.
  if (folder.empty()) folder = ".";
  const auto folder_status = std::filesystem::status(folder, error);
  if (!std::filesystem::is_directory(folder_status)) {
    return Error{path + ": the folder " + folder.string() + " does not exist"};
  }
  // Creating a file needs write permission on its folder, so the folder is tested in the file's
  // place.
  if (!Writable(folder.string(), cause)) return Error{path + ": " + SystemText(cause)};
  return Status::Ok();
}

namespace {

// What is appended, worked out under the lock (a record's number, say), and what follows once
// it is on the disk.
using Compose = std::function<Result<std::string>()>;
using Written = std::function<void()>;

// The number kept in `counter`; 0 when there is none yet.
Result<std::uint64_t> ReadCounter(const GuardedFolder& folder, const std::string& name) {
  if (!folder.Contains(name)) return std::uint64_t{0};
  const auto text = folder.Read(name, 64);
  if (!text) return text.error();
  std::uint64_t value = 0;
  const char* end = text.value().data() + text.value().size();
  const auto [at, error] = std::from_chars(text.value().data(), end, value);
  if (error != std::errc() || (at != end && *at != '\n')) {
    return Error{folder.PathOf(name) + " holds no number"};
  }
  return value;
}

#ifndef _WIN32
Status AppendLocked(const std::string& path, const Compose& compose, const Written& written,
                    bool follow_links = true) {
  const int fd = open(path.c_str(),
                      O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                          (follow_links ? 0 : O_NOFOLLOW),
                      0644);
  if (fd < 0) return Error{"Cannot open " + path + ": " + SystemText(errno)};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Error{"Cannot append to " + path + ": it is not a regular file"};
  }
  // Runs that share the file take turns, so that cutting back never cuts another's line.
  if (flock(fd, LOCK_EX) != 0 || fstat(fd, &info) != 0) {
    const int cause = errno;
    close(fd);
    return Error{"Cannot append to " + path + ": " + SystemText(cause)};
  }
  const Result<std::string> composed = compose();
  if (!composed) {
    close(fd);
    return composed.error();
  }
  // A line cut short before (a crash, a hand edit) is ended first: it stays damage alone.
  char last = '\n';
  const bool cut_short =
      info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
  const std::string text = (cut_short ? "\n" : "") + composed.value();
  const off_t before = info.st_size;
  int cause = WriteAll(fd, text.data(), text.size());
  if (cause == 0 && fsync(fd) != 0) cause = errno;
  if (cause != 0) {
    // Whether the cut succeeds or not, the cause of the failed write is what is told.
    const bool cut = ftruncate(fd, before) == 0;
    static_cast<void>(cut);
    close(fd);
    return Error{"Cannot append to " + path + ": " + SystemText(cause)};
  }
  written();  // still under the lock
  if (close(fd) != 0) return Error{"Cannot append to " + path + ": " + SystemText(errno)};
  return Status::Ok();
}
#else
Status AppendLocked(const std::string& path, const Compose& compose, const Written& written,
                    bool = true) {
  const int fd = _open(path.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY, 0644);
  if (fd < 0) return Error{"Cannot open " + path + ": " + SystemText(errno)};
  // Runs that share the file take turns: the whole of it is locked while one appends.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    _close(fd);
    return Error{"Cannot append to " + path + ": the file could not be locked"};
  }
  const auto unlock_and_close = [&] {
    OVERLAPPED again{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &again);
    _close(fd);
  };
  const Result<std::string> composed = compose();
  if (!composed) {
    unlock_and_close();
    return composed.error();
  }
  // A line cut short before (a crash, a hand edit) is ended first: it stays damage alone.
  char last = '\n';
  const long long before = _lseeki64(fd, 0, SEEK_END);
  if (before > 0 && _lseeki64(fd, before - 1, SEEK_SET) == before - 1) {
    if (_read(fd, &last, 1) != 1) last = '\n';
  }
  const std::string text = (last != '\n' ? "\n" : "") + composed.value();
  const int count = _write(fd, text.data(), static_cast<unsigned>(text.size()));
  if (count != static_cast<int>(text.size()) || _commit(fd) != 0) {
    const int cause = count < 0 ? errno : ENOSPC;
    (void)_chsize_s(fd, before);
    unlock_and_close();
    return Error{"Cannot append to " + path + ": " + SystemText(cause)};
  }
  written();
  unlock_and_close();
  return Status::Ok();
}
#endif

}  // namespace

Status AppendWhole(const std::string& path, std::string_view text) {
  // The text is known beforehand, so `compose` merely copies it and nothing follows the write.
  return AppendLocked(
      path, [&] { return Result<std::string>(std::string(text)); }, [] {});
}

Result<std::uint64_t> AppendNumbered(const std::string& path, const std::string& counter,
                                     const std::function<std::string(std::uint64_t)>& line,
                                     const std::function<Result<std::uint64_t>()>& used) {
  const std::filesystem::path counter_path(counter);
  const std::string parent = counter_path.parent_path().string();
  const auto folder = GuardedFolder::Open(parent.empty() ? "." : parent);
  if (!folder) return folder.error();
  const std::string name = counter_path.filename().string();
  // Read before the lock (a file another handle locks cannot be read on Windows): a line
  // appended meanwhile got a number the counter holds already, so the counter under the lock
  // and this one together are above every number used. Where it cannot be read, the counter
  // alone counts.
  std::uint64_t highest = 0;
  if (used) {
    if (const auto found = used()) highest = found.value();
  }
  std::uint64_t number = 0;
  const Status appended = AppendLocked(
      path,
      [&]() -> Result<std::string> {
        const auto kept = ReadCounter(folder.value(), name);
        if (!kept) return kept.error();
        number = std::max(kept.value(), highest);
        // The largest whole number every reader of the lines holds exactly: 2^53 - 1.
        if (number >= (std::uint64_t{1} << 53) - 1) {
          return Error{folder->PathOf(name) + " has no number left"};
        }
        ++number;
        const std::string text = std::to_string(number) + "\n";
        if (Status written = folder->WriteAtomically(
                name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0644);
            !written) {
          return written.error();
        }
        return line(number);
      },
      [] {}, false);
  if (!appended) return appended.error();
  return number;
}

}  // namespace quorvane
