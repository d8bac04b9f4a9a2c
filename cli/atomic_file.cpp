/*
 * Output is staged in a temporary file in the target's own directory and moves to its final name
 * only after write, sync and close have all succeeded; on failure the temporary file is removed.
 * Input is read in chunks against a caller's limit. Both directions report failure as an Error
 * with the path and the system's text, and no state is kept between calls.
 */
#include "cli/atomic_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvane::cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string SystemText(int error) {
  return std::generic_category().message(error);
}

bool SyncToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string temporary = path + ".tmp-" + std::to_string(stamp);
  // The "x" makes fopen fail if the temporary name already exists, so another file is never
  // overwritten.
  std::FILE* raw = std::fopen(temporary.c_str(), "wbx");
  if (raw == nullptr) {
    return Error{"Cannot create " + temporary + ": " + SystemText(errno)};
  }
  std::unique_ptr<std::FILE, FileCloser> file(raw);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
  const int write_error = errno;
  const bool synced = written && SyncToDisk(raw);
  // release() takes the handle from the guard, so it isn't closed twice, and the close comes
  // before the rename because Windows may refuse to move an open file.
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code ignored;
  if (!written || !synced || !closed) {
    fs::remove(temporary, ignored);
    return Error{"Cannot write " + temporary + ": " + SystemText(written ? errno : write_error)};
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, ignored);
    return Error{"Cannot replace " + path + ": " + error.message()};
  }
  return Status::Ok();
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Error{"Cannot open " + path + ": " + SystemText(errno)};
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    content.append(buffer, got);
    // A file of exactly `limit` bytes passes. With a limit of 100000, a longer file is refused
    // after the second 65536-byte chunk at the latest.
    if (content.size() > limit) {
      return Error{path + " is larger than " + std::to_string(limit) + " bytes"};
    }
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return Error{"Cannot read " + path + ": " + SystemText(EIO)};
  return content;
}

}  // namespace quorvane::cli
