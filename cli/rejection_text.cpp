#include "cli/rejection_text.h"

#include "cli/json_output.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

using Kind = ListRejection::Kind;

std::string Quoted(const std::string& barcode) {
  return "'" + ForTerminal(barcode) + "'";
}

std::string Figures(const ListRejection& r) {
  const std::string amount = std::to_string(r.amount);
  const std::string limit = std::to_string(r.limit);
  switch (r.kind) {
    case Kind::kTooLarge:
      return (r.converted ? "The list converts to " : "The file has ") + amount +
             " bytes; the limit is " + limit + ".";
    case Kind::kTooManyColumns:
      return "Line 1 names " + amount + " value columns; the limit is " + limit + ".";
    case Kind::kBarcodeTooLong:
      return "Line " + std::to_string(r.line) + ": the barcode " + Quoted(r.value) + " has " +
             amount + " bytes; the limit is " + limit + ".";
    case Kind::kBarcodeTooShort:
      return "Line " + std::to_string(r.line) + ": the barcode " + Quoted(r.value) + " has " +
             amount + " bytes; exactly " + limit + " are needed (--any-length takes 1 to " + limit +
             ").";
    case Kind::kTooManyBarcodes:
      return "The list has " + amount + " barcodes; the limit is " + limit + ".";
    case Kind::kDuplicate:
      return "Lines " + std::to_string(r.other_line) + " and " + std::to_string(r.line) +
             " both hold the barcode " + Quoted(r.value) + ".";
    case Kind::kUnmappable:
      return "The character is '" + NameForTerminal(r.value) + "'.";
    case Kind::kNone:
    case Kind::kUnreadable:
    case Kind::kEmpty:
    case Kind::kNotText:  // the log's line and the hint say it all
    case Kind::kDamaged:
    case Kind::kNoBarcodes:
    case Kind::kNotSigned:  // the log's two lines say it
      break;
  }
  return {};
}

}  // namespace

std::vector<std::string> RejectionLines(const ListRejection& rejection) {
  std::vector<std::string> lines;
  if (std::string figures = Figures(rejection); !figures.empty()) lines.push_back(figures);
  if (!rejection.hint.empty()) lines.push_back(rejection.hint);
  return lines;
}

std::string RejectionPlain(const ListRejection& rejection) {
  std::string plain;
  for (const std::string& line : RejectionLines(rejection)) {
    plain += (plain.empty() ? "" : " ") + line;
  }
  return plain;
}

void TellRejection(std::FILE* out, const ListRejection& rejection) {
  for (const std::string& line : RejectionLines(rejection)) {
    std::fprintf(out, "  %s\n", line.c_str());
  }
}

nlohmann::json RejectionJson(const ListRejection& r) {
  const bool barcode = r.kind == Kind::kBarcodeTooLong || r.kind == Kind::kBarcodeTooShort ||
                       r.kind == Kind::kDuplicate;
  const bool counted = r.kind == Kind::kTooLarge || r.kind == Kind::kTooManyColumns ||
                       r.kind == Kind::kTooManyBarcodes || r.kind == Kind::kDamaged ||
                       r.kind == Kind::kNoBarcodes;
  nlohmann::json value = nullptr;
  if (barcode) value = JsonText(r.value);
  if (counted) value = r.amount;
  if (r.kind == Kind::kUnmappable) value = JsonName(r.value);
  if (r.kind == Kind::kNotText || r.kind == Kind::kNotSigned) value = JsonText(r.value);
  return {{"line", r.line > 0 ? nlohmann::json(r.line) : nlohmann::json(nullptr)},
          {"value", value},
          {"limit", r.limit > 0 ? nlohmann::json(r.limit) : nlohmann::json(nullptr)},
          {"hint", r.hint.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.hint)}};
}

}  // namespace quorvane::cli
