// A station's inbox: a folder that lists are delivered into, by any copy tool. A delivery is
// the list, its signature (LIST.minisig) where the station trusts keys, and last its manifest
// NAME.sha256, one line as sha256sum writes it, which triggers it; files whose names start with
// a dot are never looked at (copy tools write their temporary files so). The inbox is outside
// input: it is opened once, its entries are read relative to it and never through a link, and a
// delivery's list is copied into the station's own folder before anything else reads it. Only
// a list the station accepted (the checks a load makes) is kept, by its SHA-256, among the
// station's last lists; a manifest that names a kept hash without its list rolls back to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/guarded_folder.h"
#include "base/process_lock.h"
#include "base/result.h"
#include "workflows/list_trust.h"

namespace quorvane {

struct Delivery {
  enum class Verdict : std::uint8_t {
    kTaken,       // a new list, accepted and kept
    kRolledBack,  // a kept list named again, accepted
    kUnchanged,   // the list the station is armed with: nothing to do
    kRefused,     // the station keeps its list: `reason` says why
  };
  Verdict verdict = Verdict::kRefused;
  std::string manifest;  // its file name
  std::string sha256;    // what it names
  std::string list;      // the kept list (kTaken, kRolledBack)
  std::string reason;
};

// How many lists a station keeps for a rollback.
inline constexpr int kKeptLists = 5;

// What the station makes of a delivery's list, copied to `path` in its own folder and there
// checked against the SHA-256 `sha256` its manifest names: nothing where it takes it, else
// why it refuses it.
using Acceptance =
    std::function<std::optional<std::string>(const std::string& path, const std::string& sha256)>;

class Inbox {
 public:
  // Opens the inbox at `folder` and the folder of kept lists `kept` (made for the station alone
  // where missing). Where no key is trusted, anyone who may write into the inbox would choose
  // what the devices get: it, and every folder above it, must then be the station user's (or
  // root's) and writable by no one else. One station at a time: the inbox and the kept lists
  // are locked for as long as the Inbox lives, and a second is refused, naming the process
  // that holds them.
  static Result<Inbox> Open(const std::string& folder, const std::string& kept,
                            const ListTrust& trust);

  // Takes the first manifest by name, if any. A list the station is armed with (`armed`, its
  // SHA-256) changes nothing. Any other is copied into the station's folder, checked against
  // its manifest's SHA-256 and handed to `accept`; only a list accepted is kept and made the
  // latest, and the delivery is then cleared from the inbox. A kept list named again is checked
  // against its hash and accepted like a new one. A refused manifest is renamed
  // NAME.sha256.refused, its files left for a look; one that cannot be renamed is passed over
  // from then on. A failure to keep the list (a full disk) refuses it, and the earlier list
  // stays the latest.
  std::optional<Delivery> Next(const std::string& armed, const Acceptance& accept);

  // The kept list used last and its SHA-256, to arm with at the start; none where none is kept.
  struct Kept {
    std::string path;
    std::string sha256;
  };
  std::optional<Kept> Latest() const;

 private:
  Inbox(GuardedFolder inbox, GuardedFolder kept)
      : inbox_(std::move(inbox)), kept_(std::move(kept)) {}

  Delivery Take(const std::string& manifest, const std::string& armed, const Acceptance& accept);
  // Where the list a delivery names is: a kept list, for a manifest `name` that is not in the
  // inbox (a rollback), checked against its hash; else the inbox's list, staged (see Stage).
  Result<std::string> KeptPath(const std::string& manifest, const std::string& name,
                               const std::string& sha256);
  Result<std::string> StagedPath(const std::string& name, const std::string& sha256);
  // Keeps the staged list of `sha256` (a rollback's is kept already) and makes it the latest;
  // why not, where it cannot.
  std::optional<std::string> Commit(const std::string& sha256, bool rollback);
  // Copies the list `name` (and its signature) from the inbox to the staging name.
  std::optional<std::string> Stage(const std::string& name, const std::string& sha256);
  // The staged list becomes the kept list of `sha256`.
  Status Keep(const std::string& sha256);
  void Clear(const Delivery& delivery, const std::string& list_name);
  void Refuse(Delivery& delivery);
  // The kept lists' hashes, the latest used first, as the file `order` beside them keeps them
  // (file times are too coarse to tell deliveries a moment apart).
  std::vector<std::string> Order() const;
  // Makes `sha256` the latest used and lets go of the lists beyond the number kept.
  Status Use(const std::string& sha256);

  GuardedFolder inbox_;
  GuardedFolder kept_;
  std::set<std::string> passed_over_;  // manifests that could not be renamed or removed
  std::vector<ProcessLock> held_;      // the inbox's and the kept lists' station locks
};

}  // namespace quorvane
