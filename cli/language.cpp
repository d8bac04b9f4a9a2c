/*
 * Chooses a language from a locale name or the environment, and looks texts up in it.
 * FromEnvironment walks the asked locales until one is known and hands a Chinese one to Named,
 * which points the Language at the static rows and, where the terminal does not show UTF-8, adds a
 * converted copy of the translations. Translate searches those rows, and Fill puts the arguments
 * into a text.
 */
#include "cli/language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "base/os.h"

namespace quorvane::cli {

// Stands outside the unnamed namespace because the header declares it and Language keeps a pointer
// to its rows.
struct CatalogueRow {
  const char* context;
  const char* source;
  const char* translation;
};

namespace {

constexpr CatalogueRow kChinese[] = {
#include "catalogue_zh_CN.inc"
};

// "zh_CN.UTF-8@euro" and "zh-CN" as "zh_CN".
std::string Bare(std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  std::string bare(locale.substr(0, end));
  std::replace(bare.begin(), bare.end(), '-', '_');
  return bare;
}

bool IsChinese(std::string_view locale) {
  const std::string bare = Bare(locale);
  // Exactly the five characters of zh_CN, in either case: "zh", "zh_TW" and "zh_Hans_CN" do not
  // match.
  if (bare.size() != 5) return false;
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return lower(bare[0]) == 'z' && lower(bare[1]) == 'h' && bare[2] == '_' &&
         lower(bare[3]) == 'c' && lower(bare[4]) == 'n';
}

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty look the same to the callers. The view points into the environment itself, so
  // it must not be kept across a change to it.
  return value != nullptr ? value : "";
}

// The locale's names in the order gettext tries them: LANGUAGE's list, unless the locale
// itself is C or POSIX, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::vector<std::string> AskedLocales() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = Environment(name);
    if (!locale.empty()) break;
  }
  if (locale.empty()) locale = os::UserLocaleName();
  std::vector<std::string> asked;
  // No locale set is the C locale, under which LANGUAGE counts for nothing.
  if (!locale.empty() && locale != "C" && locale != "POSIX" && !locale.starts_with("C.")) {
    // "zh_CN:en" asks for zh_CN, then en, both ahead of the locale itself. "zh_CN::en" puts an
    // empty name between them, which FromEnvironment skips.
    std::string_view list = Environment("LANGUAGE");
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      asked.emplace_back(list.substr(0, colon));
      list = colon == std::string_view::npos ? "" : list.substr(colon + 1);
    }
  }
  asked.emplace_back(locale);
  return asked;
}

}  // namespace

Language Language::Named(std::string_view locale) {
  Language language;
  if (IsChinese(locale)) {
    language.rows_ = kChinese;
    language.count_ = std::size(kChinese);
    language.code_ = "zh_CN";
    if (!os::TerminalShowsUtf8()) {
      // Filled in row order, since Translate uses one index for both the rows and this copy.
      auto converted = std::make_shared<std::vector<std::string>>();
      for (const CatalogueRow& row : kChinese)
        converted->push_back(Utf8ToCodePage(row.translation));
      language.in_code_page_ = std::move(converted);
    }
  }
  return language;
}

Language Language::FromEnvironment() {
  for (const std::string& locale : AskedLocales()) {
    if (locale.empty()) continue;
    // The first language named that is English or one of ours decides.
    if (IsChinese(locale)) return Named(locale);
    // "fr:zh_CN" passes over French and gives Chinese, while "en:zh_CN" stops here with English.
    if (Bare(locale).starts_with("en") || Bare(locale) == "C") return {};
  }
  return {};
}

const char* Language::Translate(const char* context, const char* text) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const CatalogueRow& row = rows_[i];
    if (std::strcmp(row.source, text) == 0 && std::strcmp(row.context, context) == 0) {
      // The converted text lives only as long as some Language that shares the copy.
      return in_code_page_ ? (*in_code_page_)[i].c_str() : row.translation;
    }
  }
  return text;
}

std::string Fill(std::string_view form, std::initializer_list<std::string_view> arguments) {
  return Fill(form, std::vector<std::string>(arguments.begin(), arguments.end()));
}

std::string Fill(std::string_view form, const std::vector<std::string>& arguments) {
  std::string filled;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char next = i + 1 < form.size() ? form[i + 1] : '\0';
    const std::size_t n = static_cast<std::size_t>(next - '1');
    // With two arguments, %2 takes index 1, while %3 and a % at the end stay as written. Inserted
    // text is not scanned again, so a %1 inside an argument is kept.
    if (form[i] == '%' && next >= '1' && next <= '9' && n < arguments.size()) {
      filled += arguments[n];
      ++i;
    } else {
      filled += form[i];
    }
  }
  return filled;
}

}  // namespace quorvane::cli
