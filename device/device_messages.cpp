#include "device/device_messages.h"

#include "base/code_page.h"

namespace quorvane::messages {

std::string CannotOpen(const std::string& path, const std::string& reason) {
  std::string why = reason.empty() ? "no reason given" : reason;
  if (why.ends_with('.')) why.pop_back();
  std::string text =
      "The system could not open " + Utf8ToCodePage(path) + ": " + Utf8ToCodePage(why) + ". ";
#ifdef _WIN32
  text += "Another program may be holding the device: close it and try again.";
#elif defined(__linux__)
  text +=
      "Where the user may not open it, install the access rule 70-quorvane.rules (the package "
      "puts it in /usr/lib/udev/rules.d/; it lets in the user at the machine's seat), then "
      "plug the device in again. Another program holding it must let it go first.";
#else
  text += "Check that no other program holds it, then plug it in again.";
#endif
  return text;
}

}  // namespace quorvane::messages
