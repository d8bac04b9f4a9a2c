#include "cli/console_operator.h"

namespace quorvane::cli {

void WriteLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (!text.ends_with("\r\n")) std::fputc('\n', out);
}

void ConsoleOperator::AppendLog(std::string_view text) {
  WriteLine(out_, text);
  std::fflush(out_);
}

void ConsoleOperator::ShowMessage(std::string_view text) {
  std::fputs("[message] ", out_);
  WriteLine(out_, text);
  std::fflush(out_);
}

}  // namespace quorvane::cli
