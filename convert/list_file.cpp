// Opening the barcode list and the tests made on the file itself.
#include <cstdio>
#include <memory>
#include <string>

#include "base/regular_file.h"
#include "convert/barcode_list.h"
#include "convert/messages.h"

namespace quorvane {
namespace {

// The words for a path that could not be read as a list.
std::string RefusalText(const OpenFailure& failure) {
  switch (failure.problem) {
    case FileProblem::kMissing:
      return messages::kNoFile;
    case FileProblem::kDirectory:
      return messages::kListIsFolder;
    case FileProblem::kFifo:
      return messages::kListIsPipe;
    case FileProblem::kDevice:
      return messages::kListIsDevice;
    case FileProblem::kOther:
      return messages::kListNotRegular;
    case FileProblem::kNone:
    case FileProblem::kOpenFailed:
      break;
  }
  return messages::ListOpenFailed(failure.cause);
}

}  // namespace

std::optional<BarcodeList> ReadBarcodeList(const std::string& path,
                                           const std::atomic<bool>& require_13_digits, Operator& op,
                                           FileProblem* problem) {
  if (problem != nullptr) *problem = FileProblem::kNone;
  auto opened = OpenRegularFile(path);
  if (const auto* failure = std::get_if<OpenFailure>(&opened)) {
    if (problem != nullptr) *problem = failure->problem;
    op.AppendLog(RefusalText(*failure));
    return std::nullopt;
  }
  const OpenedFile& list = std::get<OpenedFile>(opened);
  if (list.size > MaxListFileSize) {
    op.AppendLog(messages::kFileTooLarge);
    return std::nullopt;
  }
  op.AppendLog(messages::SizeIs(static_cast<long long>(list.size)));

  // The whole list fits in memory; what is read is bounded by the limit even if the file grows.
  const auto size = static_cast<std::size_t>(list.size);
  const std::unique_ptr<char[]> text(new char[size + 1]);
  const std::size_t read = std::fread(text.get(), 1, size, list.file.get());
  if (std::ferror(list.file.get()) || read != size) {
    op.AppendLog(messages::kReadError);
    return std::nullopt;
  }
  return ParseBarcodeList(std::string_view(text.get(), size), require_13_digits, op);
}

}  // namespace quorvane
