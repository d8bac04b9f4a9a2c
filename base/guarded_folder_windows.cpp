// Windows has no folder handles to open entries by: every entry is looked at by its path, and
// one that is a reparse point (a link or a junction) is refused before it is opened.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "base/guarded_folder.h"
#include "base/regular_file.h"

namespace quorvane {

// No descriptor is held between calls, so path_ is the whole state the methods work from. The type
// is still defined because Open gives each folder a Handle through std::make_unique, which needs
// it complete.
struct GuardedFolder::Handle {};

namespace {

// The attributes are those of the entry itself, not of what a link leads to. A path that cannot be
// looked at answers false, so Read goes on to OpenRegularFile and reports its failure.
bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

GuardedFolder::GuardedFolder(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}
GuardedFolder::GuardedFolder(GuardedFolder&&) noexcept = default;
GuardedFolder& GuardedFolder::operator=(GuardedFolder&&) noexcept = default;
GuardedFolder::~GuardedFolder() = default;

std::string GuardedFolder::PathOf(const std::string& name) const {
  return path_.ends_with('\\') || path_.ends_with('/') ? path_ + name : path_ + "\\" + name;
}

Result<GuardedFolder> GuardedFolder::Open(const std::string& path, bool make, unsigned) {
  if (path.empty()) return Error{"no folder named"};
  // An existing entry is no failure here, but ERROR_ALREADY_EXISTS is also given when a file has
  // that name. The attributes are therefore looked at below in either case. CreateDirectoryA makes
  // the last level alone; missing parents end in the error.
  if (make && !CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Error{"Cannot make the folder " + path};
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Error{"Cannot open the folder " + path};
  // A junction carries the directory bit as well as the reparse bit, so testing for a directory
  // would not be enough to refuse it.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Error{path + " is not a folder (a link or a file stands there)"};
  }
  return GuardedFolder(path, std::make_unique<Handle>());
}

// False tells the caller that an Ok from CheckOwner says nothing about who owns the folder.
bool GuardedFolder::OwnerChecked() {
  return false;
}

// The access lists the installer sets are not read here (see OwnerChecked).
Status GuardedFolder::CheckOwner(FolderOwner, bool) const {
  return Status::Ok();
}

Result<std::vector<FolderEntry>> GuardedFolder::List() const {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    const std::string name = entry.path().filename().string();
    const std::string path = PathOf(name);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Stays kOther when the entry can no longer be looked at, for instance because it was deleted
    // after the iterator returned it.
    EntryKind kind = EntryKind::kOther;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // The reparse bit is tested first: a junction has the directory bit too and would otherwise
      // be listed as a folder.
      kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::kLink
             : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::kFolder
                                                              : EntryKind::kFile;
    }
    entries.push_back({name, kind});
  }
  // When the folder cannot be opened the iterator starts at its end, so the loop is skipped and
  // the error shows up here.
  if (error) return Error{"Cannot read the folder " + path_ + ": " + error.message()};
  // The system promises no order for directory entries; sorting by name gives callers a stable
  // one.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// True for an entry of whatever kind, links and folders included.
bool GuardedFolder::Contains(const std::string& name) const {
  return GetFileAttributesA(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::string> GuardedFolder::Read(const std::string& name, std::size_t limit) const {
  const std::string path = PathOf(name);
  if (IsLink(path)) return Error{path + " is a link, not a file"};
  auto opened = OpenRegularFile(path);
  if (!opened) return Error{DescribeOpenFailure(path, opened.error())};
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, opened->file.get());
    content.append(buffer, got);
    // Tested after each block, so memory use passes the limit by at most one 64 KiB buffer. With a
    // limit of 100, a 100-byte file is returned and a 101-byte one refused.
    if (content.size() > limit) {
      return Error{path + " is larger than " + std::to_string(limit) + " bytes"};
    }
    // A short block means the end of the file or a read error; ferror below tells them apart.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(opened->file.get())) return Error{"Cannot read " + path};
  return content;
}

Result<FilePtr> GuardedFolder::OpenFile(const std::string& name) const {
  const std::string path = PathOf(name);
  if (IsLink(path)) return Error{path + " is a link, not a file"};
  auto opened = OpenRegularFile(path);
  if (!opened) return Error{DescribeOpenFailure(path, opened.error())};
  return std::move(opened->file);
}

// The bytes go to ".name.new" in the same folder, are flushed, and then take the place of `name`
// in one move. A failure before the move leaves the old file as it was.
Status GuardedFolder::WriteAtomically(const std::string& name, std::span<const std::uint8_t> bytes,
                                      unsigned) const {
  const std::string path = PathOf(name);
  const std::string fresh = PathOf("." + name + ".new");
  // A file left by an interrupted write would make the _O_EXCL open below fail.
  DeleteFileA(fresh.c_str());
  int fd = -1;
  // _O_BINARY keeps the runtime from turning each LF into CR LF.
  if (_sopen_s(&fd, fresh.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
               _S_IREAD | _S_IWRITE) != 0) {
    return Error{"Cannot write " + path + ": " + SystemText(errno)};
  }
  const int count = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
  // A short write sets no errno, so it is reported as a full disk. The cause is kept in a variable
  // because _close may change errno.
  int cause = count != static_cast<int>(bytes.size()) ? (count < 0 ? errno : ENOSPC) : 0;
  if (cause == 0 && _commit(fd) != 0) cause = errno;
  // Must come before the move: the file was opened denying others access, and an open file of that
  // kind cannot be renamed.
  _close(fd);
  if (cause == 0 && !MoveFileExA(fresh.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // MoveFileExA reports through GetLastError, not errno, so a general I/O error stands in for
    // its cause.
    cause = EIO;
  }
  if (cause != 0) {
    DeleteFileA(fresh.c_str());
    return Error{"Cannot write " + path + ": " + SystemText(cause)};
  }
  return Status::Ok();
}

Status GuardedFolder::Rename(const std::string& from, const std::string& to) const {
  if (!MoveFileExA(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return Error{"Cannot rename " + PathOf(from)};
  }
  return Status::Ok();
}

Status GuardedFolder::Remove(const std::string& name) const {
  // A name that is already gone counts as removed, so the call can be repeated.
  if (!DeleteFileA(PathOf(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return Error{"Cannot remove " + PathOf(name)};
  }
  return Status::Ok();
}

}  // namespace quorvane
