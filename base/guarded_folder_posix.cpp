#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "base/guarded_folder.h"
#include "base/regular_file.h"
#include "base/write_all.h"

namespace quorvane {

struct GuardedFolder::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// O_NOFOLLOW covers only the last part of the path; links earlier in it are still followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Error Failed(const std::string& what, int cause) {
  return Error{what + ": " + SystemText(cause)};
}

// Why a folder with `info` is not guarded for `owner`, or empty.
std::string Unguarded(const struct stat& info, uid_t owner, bool root_too, bool sticky_allowed) {
  // root_too is set for the folders above: for user 1000, a /home owned by root passes there,
  // while the guarded folder itself must belong to 1000.
  if (info.st_uid != owner && !(root_too && info.st_uid == 0)) {
    return "belongs to user " + std::to_string(info.st_uid) + ", not to " +
           (owner == 0 ? std::string("root") : "user " + std::to_string(owner));
  }
  const bool sticky = (info.st_mode & S_ISVTX) != 0;
  // Mode 01777 passes for a folder above, but not for the guarded folder itself, where
  // sticky_allowed is false.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(sticky_allowed && sticky)) {
    return "may be written by others than its owner";
  }
  return {};
}

}  // namespace

GuardedFolder::GuardedFolder(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}
// The moved-from object is left with a null handle_, so no call that uses the descriptor may
// follow on it.
GuardedFolder::GuardedFolder(GuardedFolder&&) noexcept = default;
GuardedFolder& GuardedFolder::operator=(GuardedFolder&&) noexcept = default;
GuardedFolder::~GuardedFolder() = default;

std::string GuardedFolder::PathOf(const std::string& name) const {
  return path_.ends_with('/') ? path_ + name : path_ + "/" + name;
}

Result<GuardedFolder> GuardedFolder::Open(const std::string& path, bool make, unsigned mode) {
  if (path.empty()) return Error{"no folder named"};
  // EEXIST is accepted whatever stands there; the open below decides whether it is a folder. Only
  // the last part of the path is made, so a missing parent is a failure.
  if (make && mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
    return Failed("Cannot make the folder " + path, errno);
  }
  auto handle = std::make_unique<Handle>();
  handle->fd = open(path.c_str(), kFolderFlags);
  if (handle->fd < 0) {
    const int cause = errno;
    if (cause == ELOOP || cause == ENOTDIR) {
      return Error{path + " is not a folder (a link or a file stands there)"};
    }
    return Failed("Cannot open the folder " + path, cause);
  }
  return GuardedFolder(path, std::move(handle));
}

bool GuardedFolder::OwnerChecked() {
  return true;
}

Status GuardedFolder::CheckOwner(FolderOwner owner, bool with_parents) const {
  const uid_t uid = owner == FolderOwner::kSystem ? 0 : geteuid();
  struct stat info {};
  if (fstat(handle_->fd, &info) != 0) return Failed("Cannot look at " + path_, errno);
  if (const std::string why = Unguarded(info, uid, false, false); !why.empty()) {
    return Error{"The folder " + path_ + " " + why + "."};
  }
  if (!with_parents) return Status::Ok();
  char resolved[PATH_MAX];
  if (realpath(path_.c_str(), resolved) == nullptr) return Failed("Cannot look at " + path_, errno);
  std::string above = resolved;
  while (above != "/") {
    above.erase(std::max<std::size_t>(above.rfind('/'), 1));
    if (lstat(above.c_str(), &info) != 0) return Failed("Cannot look at " + above, errno);
    if (const std::string why = Unguarded(info, uid, true, true); !why.empty()) {
      std::string told = "The folder " + above;
      told += " above " + path_;
      told += " " + why + ".";
      return Error{told};
    }
  }
  return Status::Ok();
}

Result<std::vector<FolderEntry>> GuardedFolder::List() const {
  // closedir closes the descriptor it was given, so it gets a duplicate and handle_ stays open.
  const int fd = dup(handle_->fd);
  if (fd < 0) return Failed("Cannot read the folder " + path_, errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int cause = errno;
    close(fd);
    return Failed("Cannot read the folder " + path_, cause);
  }
  // A duplicate shares its read position with handle_, so without this a second List would start
  // where the first one ended.
  rewinddir(dir);
  std::vector<FolderEntry> entries;
  errno = 0;
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    EntryKind kind = EntryKind::kOther;
    if (fstatat(handle_->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      kind = S_ISREG(info.st_mode)   ? EntryKind::kFile
             : S_ISDIR(info.st_mode) ? EntryKind::kFolder
             : S_ISLNK(info.st_mode) ? EntryKind::kLink
                                     : EntryKind::kOther;
    }
    entries.push_back({name, kind});
  }
  const int cause = errno;
  closedir(dir);
  if (cause != 0) return Failed("Cannot read the folder " + path_, cause);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool GuardedFolder::Contains(const std::string& name) const {
  struct stat info {};
  return fstatat(handle_->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The regular file `name` of the folder `folder`, opened for reading without following a link
// and without blocking on a FIFO; the descriptor, else why not.
Result<int> OpenEntry(int folder, const std::string& name, const std::string& path) {
  const int fd =
      openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    if (cause == ELOOP) return Error{path + " is a link, not a file"};
    return Failed("Cannot read " + path, cause);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Error{path + " is not a regular file"};
  }
  return fd;
}

}  // namespace

Result<FilePtr> GuardedFolder::OpenFile(const std::string& name) const {
  const std::string path = PathOf(name);
  const auto fd = OpenEntry(handle_->fd, name, path);
  if (!fd) return fd.error();
  std::FILE* file = fdopen(fd.value(), "rb");
  if (file == nullptr) {
    const int cause = errno;
    close(fd.value());
    return Failed("Cannot read " + path, cause);
  }
  return FilePtr(file);
}

Result<std::string> GuardedFolder::Read(const std::string& name, std::size_t limit) const {
  const std::string path = PathOf(name);
  const auto opened = OpenEntry(handle_->fd, name, path);
  if (!opened) return opened.error();
  const int fd = opened.value();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      close(fd);
      return Failed("Cannot read " + path, cause);
    }
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) {
      close(fd);
      return Error{path + " is larger than " + std::to_string(limit) + " bytes"};
    }
    if (got == 0) break;
  }
  close(fd);
  return content;
}

Status GuardedFolder::WriteAtomically(const std::string& name, std::span<const std::uint8_t> bytes,
                                      unsigned mode) const {
  const std::string path = PathOf(name);
  // "state" is written as ".state.new" in the same folder, which lets the rename replace it in one
  // step. Two writers of the same name would share this file.
  const std::string fresh = "." + name + ".new";
  unlinkat(handle_->fd, fresh.c_str(), 0);  // one left by a run that was killed
  // O_EXCL makes the open fail if anything has taken the name since the unlink, rather than write
  // into it.
  const int fd = openat(handle_->fd, fresh.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
  if (fd < 0) return Failed("Cannot write " + path, errno);
  int cause = WriteAll(fd, bytes.data(), bytes.size());
  // The mode given to openat is cut by the umask (0666 under 022 gives 0644); this sets it in
  // full.
  if (cause == 0 && fchmod(fd, static_cast<mode_t>(mode & 0777)) != 0) cause = errno;
  if (cause == 0 && fsync(fd) != 0) cause = errno;
  // Closed even after a failure, while `cause` keeps the first error.
  if (close(fd) != 0 && cause == 0) cause = errno;
  // Must follow the fsync: renamed earlier, the name could point to incomplete content after a
  // crash.
  if (cause == 0 && renameat(handle_->fd, fresh.c_str(), handle_->fd, name.c_str()) != 0) {
    cause = errno;
  }
  if (cause != 0) {
    unlinkat(handle_->fd, fresh.c_str(), 0);
    return Failed("Cannot write " + path, cause);
  }
  // Makes the rename itself last through a crash; the new content already stands under `name`
  // here.
  if (fsync(handle_->fd) != 0) return Failed("Cannot write " + path, errno);
  return Status::Ok();
}

Status GuardedFolder::Rename(const std::string& from, const std::string& to) const {
  // An existing file `to` is replaced without a warning.
  if (renameat(handle_->fd, from.c_str(), handle_->fd, to.c_str()) != 0) {
    return Failed("Cannot rename " + PathOf(from), errno);
  }
  return Status::Ok();
}

Status GuardedFolder::Remove(const std::string& name) const {
  // With flags 0 a folder is not removed but reported as a failure, and a link is removed itself,
  // not its target.
  if (unlinkat(handle_->fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    return Failed("Cannot remove " + PathOf(name), errno);
  }
  return Status::Ok();
}

}  // namespace quorvane
