// The program's code-page texts as the window's widgets show them.
#pragma once

#include <QString>
#include <string_view>

#include "base/code_page.h"

namespace quorvane {

// A text in the program's code page, as the window's widgets show it.
inline QString FromCodePage(std::string_view text) {
  return QString::fromStdString(CodePageToUtf8(text));
}

}  // namespace quorvane
