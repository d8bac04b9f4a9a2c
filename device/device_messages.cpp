#include "device/device_messages.h"

#include <filesystem>
#include <system_error>

#include "base/code_page.h"

namespace quorvane::messages {

std::string DeviceDescription(const std::string& path, const std::string& serial,
                              const std::string& port) {
  return path + " (serial " + (serial.empty() ? "not told" : serial) + ", USB port " +
         (port.empty() ? "not told" : port) + ")";
}

std::string CannotOpen(const std::string& path, const std::string& reason) {
  std::string why = reason.empty() ? "no reason given" : reason;
  // The sentence below adds its own full stop, so one at the end is dropped: "Access denied." goes
  // in as "Access denied".
  if (why.ends_with('.')) why.pop_back();
  std::string text =
      "The system could not open " + Utf8ToCodePage(path) + ": " + Utf8ToCodePage(why) + ". ";
#ifdef _WIN32
  text += "Another program may be holding the device: close it and try again.";
#elif defined(__linux__)
  text += AccessRuleAdvice() + " Another program holding it must let it go first.";
#else
  text += "Check that no other program holds it, then plug it in again.";
#endif
  return text;
}

std::string AccessRuleAdvice() {
  std::error_code error;
  if (std::filesystem::exists(kInstalledRule, error)) {
    return std::string("The access rule ") + kInstalledRule +
           " lets in the user logged in at the machine's seat; over SSH or for a service, add "
           "the user to the group plugdev and install the group rule as "
           "/usr/share/doc/quorvane/admin-guide.md tells. Then plug the device in again.";
  }
  return "Where the user may not open it, install the access rule "
         "packaging/linux/70-quorvane.rules into /etc/udev/rules.d/, run 'sudo udevadm control "
         "--reload && sudo udevadm trigger', then plug the device in again.";
}

}  // namespace quorvane::messages
