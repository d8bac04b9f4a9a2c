/*
 * Moves deliveries from the inbox into the folder of kept lists, at most one for each call of
 * Next. Take reads the manifest, finds the kept list or stages a copy of the inbox's, asks the
 * caller's acceptance, and only then has Commit keep it. The order file beside the kept lists says
 * which was used last and which go first. A Delivery starts out as refused, so a step that fails
 * only fills in the reason, and Next then sets the manifest aside. The locks taken in Open matter
 * to all of this, since the staging names and the order file are fixed names that two stations
 * would overwrite.
 */
#include "workflows/inbox.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "convert/barcode_list.h"

namespace quorvane {
namespace {

constexpr std::string_view kManifest = ".sha256";
// The staged copy of a delivery's list, in the station's own folder, and its signature.
constexpr const char* kStaged = ".incoming.txt";
constexpr const char* kStagedSignature = ".incoming.txt.minisig";
constexpr std::size_t kSignatureBytes = std::size_t{64} * 1024;

// The one line of a manifest: 64 hex digits, a blank, and a blank or '*' before the name.
bool ParseManifest(const std::string& text, std::string& sha256, std::string& name) {
  // Only the first line counts. Without a line end the search gives npos, and substr then takes
  // the whole text.
  const std::string line = text.substr(0, text.find_first_of("\r\n"));
  // 67 is 64 digits, two separators and at least one character of a name. The size is tested
  // first, so the indexes 64 and 65 exist.
  if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) return false;
  sha256 = line.substr(0, 64);
  name = line.substr(66);
  for (char& c : sha256) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    // Lower case gives each hash one spelling, which the comparisons with `armed` and with
    // computed hashes and the kept file names rely on. The casts are needed because these
    // functions are undefined for a negative char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

// A name of a file in the inbox itself: no folder part, nothing hidden.
bool PlainName(const std::string& name) {
  // The length 4 is given because the set contains a NUL: without it the string would end there,
  // and the colon would not be looked for. The test for a leading dot also turns away "..".
  return !name.empty() && name.front() != '.' &&
         name.find_first_of(std::string("/\\\0:", 4)) == std::string::npos;
}

// A view, not a copy: `text` must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string KeptName(const std::string& sha256) {
  return sha256 + ".txt";
}

}  // namespace

Result<Inbox> Inbox::Open(const std::string& folder, const std::string& kept,
                          const ListTrust& trust) {
  auto inbox = GuardedFolder::Open(folder);
  if (!inbox) return inbox.error();
  // Without a key the folder's owner is the only ground for trust, so where that cannot be checked
  // the station does not open.
  if (trust.keys.empty() && !GuardedFolder::OwnerChecked()) {
    return Error{"This station trusts no key, and who may write into the inbox " + folder +
                 " cannot be checked here: anyone who may write there would choose what the "
                 "devices get. Install a trusted key."};
  }
  if (trust.keys.empty()) {
    if (Status owned = inbox->CheckOwner(FolderOwner::kThisUser, true); !owned) {
      return Error{
          owned.error().message +
          " This station trusts no key: anyone who may write "
          "into the inbox " +
          folder +
          " would choose what the devices get. Make it, and "
          "the folders above it, this station's and writable by its owner alone, or install a "
          "trusted key."};
    }
  }
  auto lists = GuardedFolder::Open(kept, true, 0700);
  if (!lists) return lists.error();
  Inbox opened(std::move(inbox).value(), std::move(lists).value());
  // Both folders are locked, as two stations may share just one of them. With different inboxes
  // but the same kept folder, the second station gets its first lock and is refused at the second.
  for (const auto& [locked, what] :
       {std::pair{folder, "watches the inbox "}, std::pair{kept, "keeps its lists in "}}) {
    auto lock = ProcessLock::InFolder(locked, ".quorvane-station.lock");
    if (!lock) {
      const LockRefusal& refusal = lock.error();
      // Here the lock failed for another cause than a running station, so there is no process to
      // name.
      if (!refusal.held) return Error{refusal.message};
      return Error{"Another station (process " + std::to_string(refusal.holder) + ") " + what +
                   locked + "; one station at a time may."};
    }
    // Kept in the Inbox, since the lock would otherwise end with this pass of the loop.
    opened.held_.push_back(std::move(lock).value());
  }
  return opened;
}

std::optional<Delivery> Inbox::Next(const std::string& armed, const Acceptance& accept) {
  const auto entries = inbox_.List();
  if (!entries) return std::nullopt;  // looked at again at the next poll
  for (const FolderEntry& entry : entries.value()) {
    // A refused manifest ends in ".refused", so the suffix test leaves it out from then on.
    if (entry.name.front() == '.' || !entry.name.ends_with(kManifest) ||
        passed_over_.contains(entry.name)) {
      continue;
    }
    Delivery delivery = Take(entry.name, armed, accept);
    if (delivery.verdict == Delivery::Verdict::kRefused) Refuse(delivery);
    return delivery;
  }
  return std::nullopt;
}

Delivery Inbox::Take(const std::string& manifest, const std::string& armed,
                     const Acceptance& accept) {
  Delivery delivery;
  delivery.manifest = manifest;
  std::string name;
  const auto text = inbox_.Read(manifest, 4096);
  if (!text) {
    delivery.reason = text.error().message + ".";
    return delivery;
  }
  if (!ParseManifest(text.value(), delivery.sha256, name)) {
    delivery.reason = manifest + " is not one line of sha256sum: the SHA-256, two blanks, a name.";
    return delivery;
  }
  // The name comes from outside and is checked before it is first used to reach a file.
  if (!PlainName(name)) {
    delivery.reason = manifest + " names '" + name + "', which is no file of the inbox.";
    return delivery;
  }
  // Decided by the manifest's hash alone: the list is not read, `accept` is not called, and the
  // delivery is cleared.
  if (delivery.sha256 == armed) {
    delivery.verdict = Delivery::Verdict::kUnchanged;
    Clear(delivery, name);
    return delivery;
  }
  // A list missing from the inbox is what makes a rollback, so a new list has to be there before
  // its manifest.
  const bool rollback = !inbox_.Contains(name);
  const Result<std::string> path =
      rollback ? KeptPath(manifest, name, delivery.sha256) : StagedPath(name, delivery.sha256);
  if (!path) {
    delivery.reason = path.error().message;
    return delivery;
  }
  // `accept` gets a path in the station's own folder, never one in the inbox, and nothing is
  // committed before it agrees.
  if (auto refused = accept(path.value(), delivery.sha256)) {
    delivery.reason = *refused;
    return delivery;
  }
  if (auto refused = Commit(delivery.sha256, rollback)) {
    delivery.reason = *refused;
    return delivery;
  }
  delivery.verdict = rollback ? Delivery::Verdict::kRolledBack : Delivery::Verdict::kTaken;
  // The kept path, because Commit has renamed the staged file that `path` named for a new list.
  delivery.list = kept_.PathOf(KeptName(delivery.sha256));
  Clear(delivery, rollback ? std::string() : name);
  return delivery;
}

Result<std::string> Inbox::KeptPath(const std::string& manifest, const std::string& name,
                                    const std::string& sha256) {
  if (!kept_.Contains(KeptName(sha256))) {
    return Error{manifest + " names " + name +
                 ", which is not in the inbox, and no kept list has its SHA-256."};
  }
  // A kept list is checked against its hash whenever it is used.
  const auto kept = kept_.Read(KeptName(sha256), 4 * MaxListFileSize);
  if (!kept || Sha256Hex(Bytes(kept.value())) != sha256) {
    return Error{"The kept list of SHA-256 " + sha256 +
                 " was changed or cannot be read: it is not loaded."};
  }
  return kept_.PathOf(KeptName(sha256));
}

Result<std::string> Inbox::StagedPath(const std::string& name, const std::string& sha256) {
  if (auto refused = Stage(name, sha256)) return Error{*refused};
  return kept_.PathOf(kStaged);
}

std::optional<std::string> Inbox::Commit(const std::string& sha256, bool rollback) {
  // Read before Keep and Use change anything: it tells a failed commit whether the hash was
  // already known. A known list delivered again keeps its file, since the order may still name it.
  const std::vector<std::string> before = Order();
  Status kept = rollback ? Status::Ok() : Keep(sha256);
  // Only after Keep succeeded, so the order does not come to name a list that was not put in
  // place.
  if (kept) kept = Use(sha256);
  if (kept) return std::nullopt;
  // A list new to the station that could not be kept whole is not kept at all.
  if (!rollback && std::find(before.begin(), before.end(), sha256) == before.end()) {
    (void)kept_.Remove(KeptName(sha256));
    (void)kept_.Remove(KeptName(sha256) + ".minisig");
  }
  return "The list could not be kept: " + kept.error().message + ".";
}

std::optional<std::string> Inbox::Stage(const std::string& name, const std::string& sha256) {
  // As much as a list file may hold in UTF-16 and then some; the checks tell the rest.
  const auto bytes = inbox_.Read(name, 4 * MaxListFileSize);
  if (!bytes) return bytes.error().message + ".";
  // The hash is taken of the bytes in memory, and those same bytes are written below. A change to
  // the inbox file in between has no effect.
  if (const std::string actual = Sha256Hex(Bytes(bytes.value())); actual != sha256) {
    return "The SHA-256 of " + name + " is " + actual + ", not the " + sha256 +
           " its manifest names: the copy is incomplete or changed.";
  }
  const std::string signature = name + ".minisig";
  // Without a signature in this delivery, one left from an earlier staging must go, or Keep would
  // attach it to this list.
  if (inbox_.Contains(signature)) {
    const auto text = inbox_.Read(signature, kSignatureBytes);
    if (!text) return text.error().message + ".";
    if (Status staged = kept_.WriteAtomically(kStagedSignature, Bytes(text.value())); !staged) {
      return "The list could not be kept: " + staged.error().message + ".";
    }
  } else if (Status gone = kept_.Remove(kStagedSignature); !gone) {
    return gone.error().message + ".";
  }
  if (Status staged = kept_.WriteAtomically(kStaged, Bytes(bytes.value())); !staged) {
    return "The list could not be kept: " + staged.error().message + ".";
  }
  return std::nullopt;
}

Status Inbox::Keep(const std::string& sha256) {
  const std::string kept = KeptName(sha256);
  // The signature is settled before the list gets its final name. A list delivered again without
  // one loses its old signature, so the two on disk come from the same delivery.
  if (kept_.Contains(kStagedSignature)) {
    if (Status moved = kept_.Rename(kStagedSignature, kept + ".minisig"); !moved) return moved;
  } else if (Status gone = kept_.Remove(kept + ".minisig"); !gone) {
    return gone;
  }
  return kept_.Rename(kStaged, kept);
}

void Inbox::Clear(const Delivery& delivery, const std::string& list_name) {
  // A rollback passes an empty name, for which the second removal would aim at a file called just
  // ".minisig".
  if (!list_name.empty()) {
    (void)inbox_.Remove(list_name);
    (void)inbox_.Remove(list_name + ".minisig");
  }
  // A manifest left behind would be taken again at every look.
  if (!inbox_.Remove(delivery.manifest)) passed_over_.insert(delivery.manifest);
}

void Inbox::Refuse(Delivery& delivery) {
  (void)kept_.Remove(kStaged);
  (void)kept_.Remove(kStagedSignature);
  // The new name keeps the next look from refusing the same manifest again; where renaming fails,
  // passed_over_ does so for as long as this Inbox lives.
  if (!inbox_.Rename(delivery.manifest, delivery.manifest + ".refused")) {
    passed_over_.insert(delivery.manifest);
  }
}

std::vector<std::string> Inbox::Order() const {
  std::vector<std::string> order;
  const auto text = kept_.Read("order", 4096);
  if (!text) return order;
  std::size_t at = 0;
  while (at < text.value().size()) {
    // Where the last line has no line end, npos is cut down to the size, so that line still counts
    // and `at` then passes the end.
    const std::size_t end = std::min(text.value().find('\n', at), text.value().size());
    const std::string hash = text.value().substr(at, end - at);
    // Lines of another length are skipped. A full file of five hashes takes 5 * 65 = 325 bytes,
    // well within the 4096 read.
    if (hash.size() == 64) order.push_back(hash);
    at = end + 1;
  }
  return order;
}

Status Inbox::Use(const std::string& sha256) {
  std::vector<std::string> order = Order();
  // Erased before it is inserted, so a hash stands in the order once. With A B C D E kept, using C
  // gives C A B D E and nothing goes; using F gives F A B C D E, and E goes.
  std::erase(order, sha256);
  order.insert(order.begin(), sha256);
  std::vector<std::string> gone;
  while (order.size() > static_cast<std::size_t>(kKeptLists)) {
    gone.push_back(order.back());
    order.pop_back();
  }
  std::string text;
  for (const std::string& hash : order) text += hash + "\n";
  // Written before any list is removed: if this fails, the old order stands and the lists it names
  // are still there.
  if (Status written = kept_.WriteAtomically("order", Bytes(text)); !written) return written;
  // The oldest beyond the number kept go, with their signatures, once the order no longer
  // names them.
  for (const std::string& hash : gone) {
    (void)kept_.Remove(KeptName(hash));
    (void)kept_.Remove(KeptName(hash) + ".minisig");
  }
  return Status::Ok();
}

std::optional<Inbox::Kept> Inbox::Latest() const {
  for (const std::string& hash : Order()) {
    // A hash whose file is gone is passed over, and the next most recent one is tried.
    if (kept_.Contains(KeptName(hash))) return Kept{kept_.PathOf(KeptName(hash)), hash};
  }
  return std::nullopt;
}

}  // namespace quorvane
