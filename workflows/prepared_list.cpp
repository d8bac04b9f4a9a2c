/*
 * Turns a list file into a lookup image together with the hash and signer of the bytes it came
 * from. PrepareListInto does the work on a single read of the file: hash, signature, parsing,
 * image, then the check for an empty list. PrepareList wraps it, adding a file stamp and shared
 * ownership of the image, and ListFileChanged later compares the file with that stamp and hash.
 * TellSignature stands apart and only reports on the signature.
 */
#include "workflows/prepared_list.h"

#include <cstdint>
#include <span>

#include "base/sha256.h"
#include "base/silent_operator.h"
#include "convert/messages.h"
#include "workflows/download.h"
#include "workflows/workflow_messages.h"

namespace quorvane {

namespace {

// A list its signature does not allow: told on `op`, the refusal first, then what was found.
ListRejection RefusedAsUnsigned(const SignatureCheck& check, Operator& op) {
  // The description goes into the rejection as well as the log, so a caller that keeps only the
  // rejection still has the reason.
  op.AppendLog(kNotSignedByTrustedKey);
  op.AppendLog(DescribeSignature(check));
  ListRejection why;
  why.kind = ListRejection::Kind::kNotSigned;
  why.value = DescribeSignature(check);
  return why;
}

}  // namespace

std::optional<ListRejection> EmptyListRefusal(const LookupImage& image, Operator& op) {
  // The count comes from the built image, not from the file's lines, so the image must be complete
  // before this is called.
  if (BarcodeCount(image) != 0) return std::nullopt;
  op.AppendLog(messages::kEmptyListRefused);
  ListRejection refusal;
  refusal.kind = ListRejection::Kind::kNoBarcodes;
  return refusal;
}

Result<ListRead, ListRejection> PrepareListInto(const std::string& path, const ListPreparation& how,
                                                Operator& op, LookupImage& image) {
  ListRejection why;
  const auto bytes = ReadListBytes(path, op, why);
  if (!bytes) return why;
  // The span only borrows the buffer, so `bytes` must stay alive through hashing, signature check
  // and parsing.
  const std::span<const std::uint8_t> read(reinterpret_cast<const std::uint8_t*>(bytes->data.get()),
                                           bytes->size);
  ListRead list{Sha256Hex(read), {}, {}};
  // The signature is checked over the very bytes that are then converted and loaded.
  if (how.trust != nullptr && how.trust->required) {
    const SignatureCheck check = CheckSignature(*how.trust, path, read);
    if (!check.Good()) return RefusedAsUnsigned(check, op);
    op.AppendLog(DescribeSignature(check));
    list.signed_by = check.key_id;
    list.signed_comment = check.trusted_comment;
  }
  auto entries = ReadListFromBytes(bytes->view(), how.require_13_digits, op, why);
  if (!entries) return why;
  op.AppendLog(messages::kInTransition);
  BuildLookupImage(*entries, image);
  op.AppendLog(messages::kConversionSuccess);
  if (how.refuse_empty) {
    // By now the caller's image has been overwritten; the earlier refusals return before it is
    // touched.
    if (auto refused = EmptyListRefusal(image, op)) return std::move(*refused);
  }
  return list;
}

std::optional<ListRejection> TellSignature(const std::string& path, const ListTrust& trust,
                                           Operator& op) {
  // The read is silent because a file that cannot be read is not this function's to report.
  SilentOperator silent;
  ListRejection why;
  const auto bytes = ReadListBytes(path, silent, why);
  if (!bytes) return std::nullopt;  // the list's own checks tell what is wrong with the file
  const SignatureCheck check = CheckSignature(
      trust, path,
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data.get()), bytes->size));
  std::error_code error;
  // With the error code, exists() does not throw, and a failed query counts as no signature file.
  if (check.state == SignatureState::kNoKeys && !std::filesystem::exists(check.signature, error)) {
    return std::nullopt;
  }
  if (trust.required && !check.Good()) return RefusedAsUnsigned(check, op);
  op.AppendLog(DescribeSignature(check));
  return std::nullopt;
}

namespace {

std::optional<ListFileStamp> StampOf(const std::string& path) {
  std::error_code error;
  ListFileStamp stamp;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  stamp.time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return stamp;
}

}  // namespace

bool ListFileChanged(const PreparedList& list) {
  // Equal stamps settle it without reading. A file saved again with the same bytes has a new time,
  // but its hash still matches, so it counts as unchanged. Without a stamp the hash always
  // decides.
  if (list.stamp && StampOf(list.path) == list.stamp) return false;
  ListRejection ignored;
  SilentOperator silent;
  const auto bytes = ReadListBytes(list.path, silent, ignored);
  if (!bytes) return true;
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data.get()),
                             bytes->size)) != list.sha256;
}

Result<PreparedList, ListRejection> PrepareList(const std::string& path, const ListPreparation& how,
                                                Operator& op) {
  // Taken first: a change while the bytes are read then shows as a change.
  const std::optional<ListFileStamp> stamp = StampOf(path);
  auto image = std::make_shared<LookupImage>();
  auto read = PrepareListInto(path, how, op, *image);
  if (!read) return read.error();
  PreparedList prepared;
  // Counted before the next line moves the pointer away and leaves `image` null.
  prepared.barcodes = BarcodeCount(*image);
  prepared.image = std::move(image);
  prepared.sha256 = std::move(read->sha256);
  prepared.signed_by = std::move(read->signed_by);
  prepared.signed_comment = std::move(read->signed_comment);
  prepared.path = path;
  prepared.stamp = stamp;
  return prepared;
}

}  // namespace quorvane
