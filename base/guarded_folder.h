// A folder whose files others may be able to put there (an inbox, the machine's trusted keys,
// the station's state): opened once, its entries then read, written, renamed and removed
// relative to it and never through a link, so that swapping a folder on the way or planting a
// link, a FIFO or a device makes the call fail instead of leading it elsewhere. Who owns the
// folder and who may write into it is checked on the folder itself, not on a name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "base/result.h"

namespace quorvane {

// Whose a folder must be.
enum class FolderOwner : std::uint8_t {
  kSystem,    // root
  kThisUser,  // the user this process runs as
};

// What an entry of a folder is, as the entry itself says (a link is a link).
enum class EntryKind : std::uint8_t { kFile, kFolder, kLink, kOther };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

class GuardedFolder {
 public:
  // Opens the folder at `path`; a link in its place is refused. With `make`, a missing folder is
  // made first with `mode` (POSIX permission bits; an existing one keeps its own).
  static Result<GuardedFolder> Open(const std::string& path, bool make = false,
                                    unsigned mode = 0700);

  GuardedFolder(GuardedFolder&&) noexcept;
  GuardedFolder& operator=(GuardedFolder&&) noexcept;
  ~GuardedFolder();

  const std::string& path() const { return path_; }
  // path() with `name` under it, for messages.
  std::string PathOf(const std::string& name) const;

  // Whether CheckOwner reads who owns a folder and who may write into it here: not on Windows,
  // whose access lists are not read (CheckOwner then lets every folder pass).
  static bool OwnerChecked();

  // Whether the folder belongs to `owner` and no one else may write into it; with
  // `with_parents`, also that each folder above it belongs to root or to that owner and that no
  // one else may write there (a sticky folder such as /tmp, where only an entry's owner may
  // rename it, is allowed). The words say which folder is wrong and why.
  Status CheckOwner(FolderOwner owner, bool with_parents) const;

  // The folder's entries but "." and "..", by name.
  Result<std::vector<FolderEntry>> List() const;
  // Whether an entry of that name exists (a link counts).
  bool Contains(const std::string& name) const;
  // Reads the regular file `name` whole, at most `limit` bytes; a link, a FIFO or a device is
  // refused without being opened for reading.
  Result<std::string> Read(const std::string& name, std::size_t limit) const;
  // Opens the regular file `name` for reading, as Read does, for a file read piece by piece.
  Result<FilePtr> OpenFile(const std::string& name) const;
  // Replaces `name` whole or not at all with `bytes`, given `mode`: a new file beside it,
  // written, flushed to the disk, then renamed over it, and the folder flushed. Every step's
  // failure (a full disk) is told; the old file then stays as it was.
  Status WriteAtomically(const std::string& name, std::span<const std::uint8_t> bytes,
                         unsigned mode = 0600) const;
  // Renames the entry `from` to `to` within the folder.
  Status Rename(const std::string& from, const std::string& to) const;
  // Removes the file `name`; one that is not there is no failure.
  Status Remove(const std::string& name) const;

 private:
  struct Handle;
  GuardedFolder(std::string path, std::unique_ptr<Handle> handle);

  std::string path_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace quorvane
