// Quorvane: prepares a barcode device's lookup data and writes it into the device.
#include <cstdio>
#include <cstring>

#include "app/quorvane_app.h"
#include "device/hidapi_backend.h"
#include "quorvane/version.h"

int main(int argc, char** argv) {
  // The window takes one word, the list to put in its path field; --version and --help are
  // answered without opening it.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorvane %s\n", QUORVANE_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: quorvane [LIST]\n\nOpens the Quorvane window, with the barcode list LIST in its "
        "path field\nwhen one is given. quorvane-cli does the same work on the command line.\n");
    return 0;
  }
  quorvane::HidapiBackend backend;
  quorvane::CQuorvaneApp app(argc, argv, backend);
  return app.Run();
}
