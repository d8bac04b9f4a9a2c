// The command line's language: the texts it prints in the user's language where a translation
// is known. Its catalogue is made at build time from the window's translation file, so that one
// source serves the window and the command line. The locale comes from the environment as
// gettext reads it (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG; on Windows the user's language
// where none of these is set); English where none of ours is asked for.
//
//   const Language zh = Language::Named("zh_CN.UTF-8");
//   zh.Translate("EndingWords", "The device holds this list.");   // "设备中已是此列表。"
//   Fill(zh.Translate("Cli", "%1 devices"), {"3"});                 // "3 台设备"
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::cli {

struct CatalogueRow;

class Language {
 public:
  // English: every text as it is.
  Language() = default;

  // The language a locale name asks for ("zh_CN", "zh_CN.UTF-8", "zh-CN"); English for any
  // other.
  static Language Named(std::string_view locale);

  // The user's language, from the environment.
  static Language FromEnvironment();

  // `text` in this language; `text` itself where no translation is known. A text is looked up
  // by its context and its English words, as the window looks it up.
  const char* Translate(const char* context, const char* text) const;

  // "en" or "zh_CN".
  std::string_view code() const { return code_; }

 private:
  const CatalogueRow* rows_ = nullptr;
  std::size_t count_ = 0;
  // The translations as a console that shows the program's code page (Windows') takes them;
  // none where the terminal shows UTF-8.
  std::shared_ptr<const std::vector<std::string>> in_code_page_;
  std::string_view code_ = "en";
};

// `form` with %1, %2, … replaced by the arguments in order, as the window's texts take theirs.
std::string Fill(std::string_view form, std::initializer_list<std::string_view> arguments);
std::string Fill(std::string_view form, const std::vector<std::string>& arguments);

}  // namespace quorvane::cli
