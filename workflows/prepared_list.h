// A barcode list read once for a run: the image every job of the run loads or verifies, shared
// and never changed, with the SHA-256 of exactly the bytes it was built from. What a record
// names is then what the devices got, whatever happens to the file during the run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/operator.h"
#include "base/result.h"
#include "convert/barcode_list.h"
#include "convert/lookup_image.h"
#include "workflows/list_trust.h"

namespace quorvane {

// What a list file looked like when it was read: enough to tell cheaply whether it changed.
struct ListFileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const ListFileStamp&) const = default;
};

struct PreparedList {
  std::shared_ptr<const LookupImage> image;
  std::string sha256;  // lower-case hex
  std::size_t barcodes = 0;
  std::string path;
  std::optional<ListFileStamp> stamp;  // taken before the bytes were read
  std::string signed_by;               // the trusted key's id, where a signature was required
  std::string signed_comment;          // and the signature's trusted comment
};

// How a list is taken for a run.
struct ListPreparation {
  // The 13-digit setting, read anew for every data line (the window's box may change meanwhile).
  const std::atomic<bool>& require_13_digits;
  // A list without a barcode, which would empty the devices, is refused (see EmptyListRefusal).
  bool refuse_empty = false;
  // Where a signature is required, a list not signed by one of its keys is refused before its
  // checks; none: the signature is not looked at.
  const ListTrust* trust = nullptr;
};

// Reads the list at `path` once, checks it and builds its image, telling what the conversion
// tells ("In transition...", "Conversion Success!"); a refusal has been told when it returns.
Result<PreparedList, ListRejection> PrepareList(const std::string& path, const ListPreparation& how,
                                                Operator& op);

// What PrepareListInto read: the SHA-256 of the bytes, and the key that signed them.
struct ListRead {
  std::string sha256;
  std::string signed_by;
  std::string signed_comment;
};

// The same into an image the caller owns (a job's own).
Result<ListRead, ListRejection> PrepareListInto(const std::string& path, const ListPreparation& how,
                                                Operator& op, LookupImage& image);

// Whether the file at `list.path` no longer holds the bytes the list was built from: its size or
// time differs from the stamp and, where one of them does, its SHA-256 too (a file that cannot
// be read counts as changed). A run goes on with what it read; this is for telling so.
bool ListFileChanged(const PreparedList& list);

// For a command that touches no device: tells on `op` what the signature of the list at
// `path` is (nothing where no key is trusted and the list has no signature file) and, where
// `trust` requires a signature and the list has none of a trusted key, the refusal.
std::optional<ListRejection> TellSignature(const std::string& path, const ListTrust& trust,
                                           Operator& op);

// A list without a barcode empties every device it is loaded into. Where that is refused (the
// command line without --allow-empty), the refusal: told on `op`, with its figures. Nothing
// when `image` holds a barcode.
std::optional<ListRejection> EmptyListRefusal(const LookupImage& image, Operator& op);

}  // namespace quorvane
