// Opening the barcode list and the tests made on the file itself.
#include <cstdio>
#include <memory>
#include <string>

#include "base/code_page.h"
#include "base/regular_file.h"
#include "convert/barcode_list.h"
#include "convert/list_form.h"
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

// A list at the limit takes up to 2 * 768000 + 2 bytes in UTF-16. Files up to twice that are
// read and converted, so that a refusal tells what the list converts to; a larger one is too
// large by its size alone.
constexpr long long kMaxEncodedListSize = 4 * static_cast<long long>(MaxListFileSize);

const char* FormName(TextForm form) {
  switch (form) {
    case TextForm::kUtf8Bom:
    case TextForm::kUtf8:
      return "UTF-8";
    case TextForm::kUtf16Le:
      return "UTF-16 (little-endian)";
    case TextForm::kUtf16Be:
      return "UTF-16 (big-endian)";
    case TextForm::kPlain:
      break;
  }
  return "8-bit";
}

std::string DamageText(const EncodingDamage& damage) {
  switch (damage.kind) {
    case EncodingDamage::Kind::kUtf16CutShort:
      return messages::Utf16CutShort(damage.offset);
    case EncodingDamage::Kind::kLoneSurrogate:
      return messages::LoneSurrogate(damage.offset);
    case EncodingDamage::Kind::kNotUtf8:
      break;
  }
  return messages::NotUtf8AfterMark(damage.offset);
}

std::nullopt_t TooLarge(long long size, bool converted, Operator& op, ListRejection& why) {
  op.AppendLog(messages::kFileTooLarge);
  why.kind = ListRejection::Kind::kTooLarge;
  why.amount = size;
  why.limit = MaxListFileSize;
  why.converted = converted;
  return std::nullopt;
}

}  // namespace

std::optional<ListBytes> ReadListBytes(const std::string& path, Operator& op, ListRejection& why) {
  why = {};
  auto opened = OpenRegularFile(path);
  if (!opened) {
    op.AppendLog(RefusalText(opened.error()));
    why.kind = ListRejection::Kind::kUnreadable;
    why.file_problem = opened.error().problem;
    return std::nullopt;
  }
  const OpenedFile& list = opened.value();
  if (list.size > kMaxEncodedListSize) {
    return TooLarge(static_cast<long long>(list.size), false, op, why);
  }
  // The whole list fits in memory; what is read is bounded by the limit even if the file grows.
  ListBytes read;
  const auto size = static_cast<std::size_t>(list.size);
  // Not zeroed first: every byte is read over, and a short read is refused below.
  read.data = std::make_unique_for_overwrite<char[]>(size);
  read.size = std::fread(read.data.get(), 1, size, list.file.get());
  if (std::ferror(list.file.get()) || read.size != size) {
    if (list.size > MaxListFileSize) {
      return TooLarge(static_cast<long long>(list.size), false, op, why);
    }
    op.AppendLog(messages::SizeIs(static_cast<long long>(list.size)));
    op.AppendLog(messages::kReadError);
    why.kind = ListRejection::Kind::kUnreadable;
    return std::nullopt;
  }
  return read;
}

std::optional<BarcodeList> ReadListFromBytes(std::string_view bytes,
                                             const std::atomic<bool>& require_13_digits,
                                             Operator& op, ListRejection& why) {
  why = {};
  // A file that is no text at all is no list, whatever the checks would make of it.
  const ListForm found = FindListForm(bytes);
  if (const auto not_text = found.not_text) {
    op.AppendLog(*not_text == NotText::kNulBytes ? messages::kNulBytesFile
                                                 : messages::kSpreadsheetFile);
    why.kind = ListRejection::Kind::kNotText;
    why.value = NotTextName(*not_text);
    why.hint = FormHint(bytes).value_or(std::string());
    return std::nullopt;
  }
  const TextForm form = found.form;
  // A list in the code page is read where it lies; a converted one lives in `converted`.
  std::string converted;
  std::string_view text = bytes;
  if (form != TextForm::kPlain) {
    ConvertedList converted_list = ConvertToCodePage(bytes, form);
    if (converted_list.damage) {
      op.AppendLog(DamageText(*converted_list.damage));
      why.kind = ListRejection::Kind::kDamaged;
      why.amount = static_cast<long long>(converted_list.damage->offset);
      why.value =
          converted_list.damage->kind == EncodingDamage::Kind::kNotUtf8 ? "UTF-8" : "UTF-16";
      return std::nullopt;
    }
    if (converted_list.unmappable) {
      const UnmappableCharacter& at = *converted_list.unmappable;
      op.AppendLog(messages::CharacterNotInCodePage(at.line, at.column, at.code, CodePageName()));
      why.kind = ListRejection::Kind::kUnmappable;
      why.line = at.line;
      why.amount = at.column;
      why.value = at.character;
      return std::nullopt;
    }
    op.AppendLog(form == TextForm::kUtf8 ? messages::Utf8ListConverted(CodePageName())
                                         : messages::ListConverted(FormName(form), CodePageName()));
    converted = std::move(converted_list.text);
    text = converted;
  }
  if (text.size() > MaxListFileSize) {
    return TooLarge(static_cast<long long>(text.size()), form != TextForm::kPlain, op, why);
  }
  op.AppendLog(messages::SizeIs(static_cast<long long>(text.size())));
  auto entries = ParseBarcodeList(text, require_13_digits, op, FindDuplicateBarcodes, &why);
  if (!entries) {
    if (const auto hint = FormHint(bytes)) why.hint = *hint;
  }
  return entries;
}

std::optional<BarcodeList> ReadBarcodeList(const std::string& path,
                                           const std::atomic<bool>& require_13_digits, Operator& op,
                                           ListRejection* rejection) {
  ListRejection unused;
  ListRejection& why = rejection != nullptr ? *rejection : unused;
  const auto bytes = ReadListBytes(path, op, why);
  if (!bytes) return std::nullopt;
  return ReadListFromBytes(bytes->view(), require_13_digits, op, why);
}

}  // namespace quorvane
