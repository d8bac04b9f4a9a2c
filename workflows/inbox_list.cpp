/*
 * Takes one delivery from the inbox with a callback that reads and checks its list, and carries
 * the callback's findings past Next in local variables.
 */
#include "workflows/inbox_list.h"

#include <utility>

#include "workflows/ending_text.h"

namespace quorvane {

std::optional<InboxList> TakeInboxList(Inbox& inbox, const std::string& armed_sha256,
                                       const ListPreparation& how, Operator& converting) {
  std::optional<PreparedList> prepared;
  std::optional<ListRejection> rejection;
  EndingText telling(converting);
  const auto accept = [&](const std::string& path,
                          const std::string& sha256) -> std::optional<std::string> {
    auto read = PrepareList(path, how, telling);
    if (!read) {
      rejection = read.error();
      return telling.told().empty() ? std::string("The list was refused.") : telling.told();
    }
    // Compares the hash of what was read just now, as the file may have changed since the inbox
    // checked it.
    if (read->sha256 != sha256) {
      return "The kept list no longer has the SHA-256 " + sha256 + " it was kept by.";
    }
    prepared = std::move(read).value();
    return std::nullopt;
  };
  std::optional<Delivery> delivery = inbox.Next(armed_sha256, accept);
  if (!delivery) return std::nullopt;
  InboxList taken{std::move(*delivery), std::nullopt, std::move(rejection)};
  const bool kept = taken.delivery.verdict == Delivery::Verdict::kTaken ||
                    taken.delivery.verdict == Delivery::Verdict::kRolledBack;
  // Both are needed: an accepted list is still refused where it could not be kept.
  if (kept && prepared) {
    // A new list was read under its staging name, which no longer exists.
    prepared->path = taken.delivery.list;  // kept now under its hash
    taken.list = std::move(prepared);
  }
  return taken;
}

}  // namespace quorvane
