#include "workflows/device_roster.h"

#include <algorithm>
#include <utility>

namespace quorvane {

DeviceRoster::DeviceRoster(HidBackend& backend, std::uint16_t vendor_id,
                           std::chrono::milliseconds period, Clock now,
                           std::chrono::milliseconds settle)
    : backend_(backend),
      vendor_id_(vendor_id),
      period_(period),
      now_(std::move(now)),
      settle_(settle) {
  // The default clock is held by reference, so the backend must outlive the roster.
  if (!now_) now_ = [&clock = backend.clock()] { return clock.Now(); };
}

// The caller holds the mutex. Each listing is a new object with the next number, from 1, so a
// snapshot handed out earlier never changes under its reader.
std::shared_ptr<const DeviceSnapshot> DeviceRoster::ListLocked(
    std::chrono::steady_clock::time_point now) {
  auto snapshot = std::make_shared<DeviceSnapshot>();
  snapshot->number = latest_ ? latest_->number + 1 : 1;
  snapshot->devices = ListDevices(backend_, vendor_id_);
  latest_ = std::move(snapshot);
  // This time was read before the listing began, so the period includes the time the listing took.
  listed_at_ = now;
  return latest_;
}

std::shared_ptr<const DeviceSnapshot> DeviceRoster::Latest() {
  // Callers that come while the devices are listed wait for that listing: one for all of them.
  std::lock_guard lock(mutex_);
  const auto now = now_();
  if (latest_ && now - listed_at_ < period_) return latest_;
  return ListLocked(now);
}

std::shared_ptr<const DeviceSnapshot> DeviceRoster::ListNow() {
  std::lock_guard lock(mutex_);
  return ListLocked(now_());
}

JobNumber DeviceRoster::NewJob() {
  std::lock_guard lock(mutex_);
  return ++last_job_;
}

// Claiming again an entry the job already holds succeeds and adds nothing; an entry of another job
// is refused.
bool DeviceRoster::Claim(JobNumber job, const PresentDevice& device) {
  std::lock_guard lock(mutex_);
  for (const auto& [owner, entry] : claims_) {
    if (SameEntry(entry, device)) return owner == job;
  }
  claims_.emplace(job, device);
  return true;
}

void DeviceRoster::Release(JobNumber job) {
  std::lock_guard lock(mutex_);
  const auto [first, last] = claims_.equal_range(job);
  // Kept after the claim ends, so that Claimed still tells a device some job worked on while Owner
  // no longer does.
  for (auto it = first; it != last; ++it) released_.push_back(it->second);
  claims_.erase(first, last);
}

std::optional<JobNumber> DeviceRoster::Owner(const PresentDevice& device) const {
  std::lock_guard lock(mutex_);
  for (const auto& [owner, entry] : claims_) {
    if (SameEntry(entry, device)) return owner;
  }
  return std::nullopt;
}

bool DeviceRoster::Claimed(const PresentDevice& device) const {
  // Owner takes the mutex itself, so it is asked before the lock below. A Release between the two
  // looks is not missed, as it moves the entry to the list searched second.
  if (Owner(device)) return true;
  std::lock_guard lock(mutex_);
  return std::any_of(released_.begin(), released_.end(),
                     [&](const PresentDevice& entry) { return SameEntry(entry, device); });
}

// Never blocks: a refused job has to ask again. With jobs 1 and 2 restarting side by side, job 3
// asking for kAlone is refused but noted; job 4 is then refused side by side, and once 1 and 2
// have ended, job 3 gets its turn.
bool DeviceRoster::TryStartRestart(JobNumber job, Restart how) {
  std::lock_guard lock(mutex_);
  const bool alone_under_way =
      std::any_of(restarting_.begin(), restarting_.end(),
                  [](const auto& r) { return r.second == Restart::kAlone; });
  bool may = false;
  if (how == Restart::kAlone) {
    may = restarting_.empty();
    // Held for the first lone restart that waits, so that restarts side by side cannot keep it
    // waiting for ever.
    if (!may && !alone_waiting_) alone_waiting_ = job;
  } else {
    may = !alone_under_way && (!alone_waiting_ || *alone_waiting_ == job);
  }
  if (may) {
    if (alone_waiting_ == job) alone_waiting_.reset();
    restarting_[job] = how;
  }
  return may;
}

void DeviceRoster::EndRestart(JobNumber job) {
  std::lock_guard lock(mutex_);
  restarting_.erase(job);
  // A job that gives up waiting for a lone restart must come here too, or its hold would go on
  // refusing the others' side by side restarts.
  if (alone_waiting_ == job) alone_waiting_.reset();
}

bool DeviceRoster::OthersRestarting(JobNumber job) const {
  std::lock_guard lock(mutex_);
  return std::any_of(restarting_.begin(), restarting_.end(),
                     [&](const auto& r) { return r.first != job; });
}

bool DeviceRoster::AnyRestarting() const {
  std::lock_guard lock(mutex_);
  return !restarting_.empty();
}

bool DeviceRoster::MayBeRestarting(const PresentDevice& device) const {
  std::lock_guard lock(mutex_);
  if (restarting_.empty()) return false;
  // With no port to compare, any restart under way could be this device's.
  if (device.info.port.empty()) return true;
  return std::any_of(restarting_.begin(), restarting_.end(), [&](const auto& r) {
    const auto [first, last] = claims_.equal_range(r.first);
    return std::any_of(first, last, [&](const auto& claim) {
      return claim.second.info.port.empty() || claim.second.info.port == device.info.port;
    });
  });
}

bool DeviceRoster::RestartingFrom(const PresentDevice& device) const {
  std::lock_guard lock(mutex_);
  return std::any_of(restarting_.begin(), restarting_.end(), [&](const auto& r) {
    const auto [first, last] = claims_.equal_range(r.first);
    return std::any_of(first, last, [&](const auto& claim) {
      return claim.second.info.path == device.info.path &&
             claim.second.info.serial == device.info.serial;
    });
  });
}

namespace {

// The loaders of `now` that may be the device's: new since `baseline`, no other job's, on its
// port where it tells one.
std::vector<const PresentDevice*> NewLoaders(
    const std::vector<PresentDevice>& baseline, const std::vector<PresentDevice>& now,
    const PresentDevice& device, const std::function<bool(const PresentDevice&)>& claimed) {
  const std::string& port = device.info.port;
  std::vector<const PresentDevice*> candidates;
  for (const PresentDevice& d : now) {
    if (d.mode != DiscoveryResult::FoundLoader || Lists(baseline, d) || claimed(d)) continue;
    if (!port.empty() && d.info.port != port) continue;
    candidates.push_back(&d);
  }
  return candidates;
}

}  // namespace

RestartFinding FindRestarted(const std::vector<PresentDevice>& baseline,
                             const std::vector<PresentDevice>& now, const PresentDevice& device,
                             const std::function<bool(const PresentDevice&)>& claimed,
                             bool others_restarting) {
  using Kind = RestartFinding::Kind;
  if (Lists(now, device)) return {};
  const std::string& port = device.info.port;
  const std::vector<const PresentDevice*> candidates = NewLoaders(baseline, now, device, claimed);
  if (candidates.size() > 1) return {Kind::kUnsure, {}};
  if (port.empty()) {
    const bool back_unrestarted = std::any_of(now.begin(), now.end(), [&](const auto& d) {
      return d.mode == DiscoveryResult::FoundApplication && d.info.path == device.info.path &&
             !Lists(baseline, d) && !claimed(d);
    });
    if (back_unrestarted) return {Kind::kBackUnrestarted, {}};
    // Without a port only what changed tells: another device gone may be the one that came.
    const bool another_left = std::any_of(baseline.begin(), baseline.end(), [&](const auto& d) {
      return !SameEntry(d, device) && !Lists(now, d) && !claimed(d);
    });
    if (another_left) return {Kind::kUnsure, {}};
    if (others_restarting) return {};
  }
  if (candidates.empty()) return {};
  return {Kind::kTaken, *candidates.front()};
}

RestartFinding RestartSearch::Look(const std::vector<PresentDevice>& now,
                                   const std::function<bool(const PresentDevice&)>& claimed,
                                   bool others_restarting,
                                   std::chrono::steady_clock::time_point at) {
  RestartFinding finding = FindRestarted(baseline_, now, device_, claimed, others_restarting);
  if (finding.kind != RestartFinding::Kind::kBackUnrestarted ||
      !NewLoaders(baseline_, now, device_, claimed).empty()) {
    back_since_.reset();
    return finding;
  }
  if (!back_since_) back_since_ = at;
  if (at - *back_since_ >= settle_) return finding;
  return {};
}

}  // namespace quorvane
