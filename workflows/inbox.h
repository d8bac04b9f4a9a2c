#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "workflows/list_trust.h"

// A station's inbox: a folder that lists are delivered into, by any copy tool. A delivery is
// the list, its signature (LIST.minisig) where the station trusts keys, and last its manifest
// NAME.sha256, one line as sha256sum writes it, which triggers it; files whose names start with
// a dot are never looked at (copy tools write their temporary files so). A delivery taken is
// kept by its SHA-256 among the station's last lists; a manifest that names a kept hash
// without its list rolls back to that list.
namespace quorvane {

struct Delivery {
  enum class Verdict : std::uint8_t {
    kTaken,       // a new list, checked and kept
    kRolledBack,  // a kept list named again
    kRefused,     // the station keeps its list: `reason` says why
  };
  Verdict verdict = Verdict::kRefused;
  std::string manifest;  // its file name
  std::string sha256;    // what it names
  std::string list;      // the kept list to arm with (not kRefused)
  std::string reason;
};

// How many lists a station keeps for a rollback.
inline constexpr int kKeptLists = 5;

// Whether `folder` may serve as an inbox under `trust`: where no key is trusted, anyone who
// may write into it chooses what the devices get, so only its owner may write there.
Status InboxAllowed(const std::string& folder, const ListTrust& trust);

class Inbox {
 public:
  // `kept` is the folder of the kept lists (made where missing).
  Inbox(std::string folder, std::string kept, const ListTrust& trust);

  // Takes the first manifest by name, if any: checks the list it names against its SHA-256
  // and, where keys are trusted, its signature; keeps it and clears the delivery from the
  // inbox. A refused manifest is renamed NAME.sha256.refused, its files left for a look.
  std::optional<Delivery> Next();

  // The kept list used last, to arm with at the start; none where none is kept.
  std::optional<std::string> Latest() const;

 private:
  Delivery Take(const std::string& manifest);
  // The kept lists' hashes, the latest used first, as the file `order` beside them keeps them
  // (file times are too coarse to tell deliveries a moment apart).
  std::vector<std::string> Order() const;
  // Makes `sha256` the latest used and lets go of the lists beyond the number kept.
  void Use(const std::string& sha256);

  std::string folder_;
  std::string kept_;
  const ListTrust& trust_;
};

}  // namespace quorvane
