/*
 * Replaces files whole, settles which file an output name really means, and reads files up to a
 * size limit. WriteFileAtomically fills a temporary file beside the target, flushes it and renames
 * it over the target. Since a rename replaces a link and not the file behind it, ResolveOutputFile
 * gives back the linked file's real path, which is the one to write to.
 */
#include "base/atomic_file.h"

#include "base/append_file.h"
#include "base/os.h"
#include "base/regular_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quorvane {
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  // One name beside the file, ours alone: what a run that was killed left there is stale, and
  // the next run clears it away.
  const std::string temporary = path + kPartialSuffix;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  // The "x" mode fails if the name exists again after the removal, so a file made in between is
  // not overwritten.
  std::FILE* raw = std::fopen(temporary.c_str(), "wbx");
  if (raw == nullptr) {
    return Error{"Cannot create " + temporary + ": " + SystemText(errno)};
  }
  std::unique_ptr<std::FILE, FileCloser> file(raw);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
  const int write_error = errno;
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  const bool synced = written && os::SyncToDisk(raw);
  // A file that is replaced keeps its permissions.
  std::error_code error;
  const fs::perms mode = fs::status(path, error).permissions();
  if (!error && mode != fs::perms::unknown) fs::permissions(temporary, mode, ignored);
  // Closing can still report a failed write, so it is done by hand and checked; release() keeps
  // the owner from closing the file twice.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !synced || !closed) {
    fs::remove(temporary, ignored);
    return Error{"Cannot write " + temporary + ": " + SystemText(written ? errno : write_error)};
  }
  // Both names are in one folder, so the rename stays within one directory and the old content
  // remains in place until it succeeds.
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, ignored);
    return Error{"Cannot replace " + path + ": " + error.message()};
  }
  return Status::Ok();
}

Result<std::string> ResolveOutputFile(const std::string& output, const std::string& input) {
  namespace fs = std::filesystem;
  std::error_code error;
  // This looks at the link itself, so a link that leads nowhere is refused below and not taken for
  // a new file.
  const fs::file_status own = fs::symlink_status(output, error);
  if (error || own.type() == fs::file_type::not_found) {
    // A new file: its folder must be there to take it.
    if (const Status creatable = CheckAppendTarget(output, {input}); !creatable) {
      return creatable.error();
    }
    return output;
  }
  const fs::file_status target = fs::status(output, error);
  if (fs::is_symlink(own) && (error || !fs::is_regular_file(target))) {
    return Error{output +
                 " is a symbolic link that does not name a regular file; it is left as "
                 "it is"};
  }
  if (!fs::is_regular_file(target)) {
    return Error{output + " exists and is not a regular file; it is left as it is"};
  }
  // Comparing the files and not the names also catches another spelling or a hard link.
  if (fs::equivalent(output, input, error) && !error) {
    return Error{output + " is the barcode list itself; choose another file for the image"};
  }
  if (!fs::is_symlink(own)) return output;
  const fs::path real = fs::canonical(output, error);
  if (error) return Error{"Cannot follow " + output + ": " + error.message()};
  return real.string();
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  auto opened = OpenRegularFile(path);
  if (!opened) return Error{DescribeOpenFailure(path, opened.error())};
  const FilePtr file = std::move(opened->file);
  if (opened->size > limit) {
    return Error{path + " is larger than " + std::to_string(limit) + " bytes"};
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    content.append(buffer, got);
    // The file may grow after its size was taken, so the limit is tested again after each block.
    // With a limit of 100000, a second full block brings 131072 bytes and is refused.
    if (content.size() > limit) {
      return Error{path + " is larger than " + std::to_string(limit) + " bytes"};
    }
    // A short block means the end or an error, and ferror tells which.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return Error{"Cannot read " + path + ": " + SystemText(errno)};
  return content;
}

}  // namespace quorvane
