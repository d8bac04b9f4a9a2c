// Quorvane: prepares a barcode device's lookup data and writes it into the device.
#include <cstdio>
#include <cstring>

#include "app/quorvane_app.h"
#include "app/station/station_app.h"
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
        "Usage: quorvane [LIST]\n"
        "       quorvane --station [LIST]\n\n"
        "Opens the Quorvane window, with the barcode list LIST in its path field\n"
        "when one is given. With --station, opens the station window, which loads,\n"
        "verifies, reads and erases several devices at once and follows them as they\n"
        "are plugged in; its texts follow the system's language. quorvane-cli does\n"
        "the same work on the command line.\n");
    return 0;
  }
  quorvane::HidapiBackend backend;
  if (argc >= 2 && std::strcmp(argv[1], "--station") == 0) {
    return quorvane::RunStationWindow(argc, argv, backend);
  }
  quorvane::CQuorvaneApp app(argc, argv, backend);
  return app.Run();
}
