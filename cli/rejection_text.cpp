/*
 * Turns a ListRejection into words for people and fields for programs. Figures picks a sentence by
 * the rejection's kind, and RejectionLines puts the hint after it; TellRejection and
 * RejectionPlain both build on those lines, so terminal and record tell the same facts.
 * RejectionJson goes its own way from the raw fields, so a new kind has to be considered both
 * there and in Figures.
 */
#include "cli/rejection_text.h"

#include "base/translatable.h"
#include "cli/json_output.h"
#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

using Kind = ListRejection::Kind;

// The barcode comes from the refused file, so it passes through ForTerminal before it is printed.
std::string Quoted(const std::string& barcode) {
  return "'" + ForTerminal(barcode) + "'";
}

// Returns an empty string for kinds with no figures to add, which RejectionLines takes as "no
// line". The form is translated first and filled afterwards: the lookup needs the unfilled text,
// and numbered places let a translation reorder the values.
std::string Figures(const ListRejection& r, const Language& language) {
  const std::string amount = std::to_string(r.amount);
  const std::string limit = std::to_string(r.limit);
  const std::string line = std::to_string(r.line);
  const auto fill = [&](const char* form, std::initializer_list<std::string_view> values) {
    return Fill(language.Translate("Cli", form), values);
  };
  switch (r.kind) {
    case Kind::kTooLarge:
      return r.converted
                 ? fill(QUORVANE_TRANSLATABLE("Cli",
                                              "The list converts to %1 bytes; the limit is %2."),
                        {amount, limit})
                 : fill(QUORVANE_TRANSLATABLE("Cli", "The file has %1 bytes; the limit is %2."),
                        {amount, limit});
    case Kind::kTooManyColumns:
      return fill(QUORVANE_TRANSLATABLE("Cli", "Line 1 names %1 value columns; the limit is %2."),
                  {amount, limit});
    case Kind::kBarcodeTooLong:
      return fill(
          QUORVANE_TRANSLATABLE("Cli", "Line %1: the barcode %2 has %3 bytes; the limit is %4."),
          {line, Quoted(r.value), amount, limit});
    case Kind::kBarcodeTooShort:
      return fill(QUORVANE_TRANSLATABLE("Cli",
                                        "Line %1: the barcode %2 has %3 bytes; exactly %4 are "
                                        "needed (--any-length takes 1 to %4)."),
                  {line, Quoted(r.value), amount, limit});
    case Kind::kTooManyBarcodes:
      return fill(QUORVANE_TRANSLATABLE("Cli", "The list has %1 barcodes; the limit is %2."),
                  {amount, limit});
    case Kind::kDuplicate:
      return fill(QUORVANE_TRANSLATABLE("Cli", "Lines %1 and %2 both hold the barcode %3."),
                  {std::to_string(r.other_line), line, Quoted(r.value)});
    case Kind::kUnmappable:
      return fill(QUORVANE_TRANSLATABLE("Cli", "The character is '%1'."),
                  {NameForTerminal(r.value)});
    // Listed one by one instead of under a default, so a compiler that checks switches can point
    // out a kind added later.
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

std::vector<std::string> RejectionLines(const ListRejection& rejection, const Language& language) {
  std::vector<std::string> lines;
  if (std::string figures = Figures(rejection, language); !figures.empty()) {
    lines.push_back(figures);
  }
  if (!rejection.hint.empty()) {
    // Hints are looked up under their own context, "ListHints", not the "Cli" of the figures.
    lines.push_back(language.Translate("ListHints", rejection.hint.c_str()));
  }
  return lines;
}

std::string RejectionPlain(const ListRejection& rejection) {
  std::string plain;
  // No language is passed, so the default one applies and records read the same whatever the
  // operator's language.
  for (const std::string& line : RejectionLines(rejection)) {
    plain += (plain.empty() ? "" : " ") + line;
  }
  return plain;
}

void TellRejection(std::FILE* out, const ListRejection& rejection, const Language& language) {
  for (const std::string& line : RejectionLines(rejection, language)) {
    std::fprintf(out, "  %s\n", line.c_str());
  }
}

nlohmann::json RejectionJson(const ListRejection& r) {
  const bool barcode = r.kind == Kind::kBarcodeTooLong || r.kind == Kind::kBarcodeTooShort ||
                       r.kind == Kind::kDuplicate;
  const bool counted = r.kind == Kind::kTooLarge || r.kind == Kind::kTooManyColumns ||
                       r.kind == Kind::kTooManyBarcodes || r.kind == Kind::kDamaged ||
                       r.kind == Kind::kNoBarcodes;
  // Stays null for kinds none of the tests below names, such as kUnreadable and kEmpty. The tests
  // name different kinds, so at most one assigns. The type follows the kind: a number for counted
  // ones, text for the others.
  nlohmann::json value = nullptr;
  if (barcode) value = JsonText(r.value);
  if (counted) value = r.amount;
  if (r.kind == Kind::kUnmappable) value = JsonName(r.value);
  if (r.kind == Kind::kNotText || r.kind == Kind::kNotSigned) value = JsonText(r.value);
  // Zero stands for "does not apply" in line and limit and becomes null, while a counted value of
  // 0 stays 0. The hint is given untranslated, so programs can compare it.
  return {{"line", r.line > 0 ? nlohmann::json(r.line) : nlohmann::json(nullptr)},
          {"value", value},
          {"limit", r.limit > 0 ? nlohmann::json(r.limit) : nlohmann::json(nullptr)},
          {"hint", r.hint.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.hint)}};
}

}  // namespace quorvane::cli
