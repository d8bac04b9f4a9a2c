// The armed station's next list from its inbox: a delivery taken as a station takes a list,
// its list read from the station's own copy and checked as a load checks it, and kept only
// once so accepted. What the command line's watch re-arms with (ArmedOptions::next_list).
//
//   std::optional<InboxList> next = TakeInboxList(inbox, armed_sha256, how, converting);
//   if (next && next->list) { ... re-arm with *next->list ... }
#pragma once

#include <optional>
#include <string>

#include "base/operator.h"
#include "convert/barcode_list.h"
#include "workflows/inbox.h"
#include "workflows/prepared_list.h"

namespace quorvane {

struct InboxList {
  Delivery delivery;  // the inbox's verdict; why, where refused
  // Taken or rolled back: the list as read, at the path it is kept under its hash.
  std::optional<PreparedList> list;
  // Refused for what the list's checks found: the refusal, for its figures.
  std::optional<ListRejection> rejection;
};

// The next delivery of `inbox`, where one waits: read and checked as `how` says (the
// conversion told on `converting`); a list with the SHA-256 `armed_sha256` changes nothing.
std::optional<InboxList> TakeInboxList(Inbox& inbox, const std::string& armed_sha256,
                                       const ListPreparation& how, Operator& converting);

}  // namespace quorvane
