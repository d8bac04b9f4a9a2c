// Quorvane: prepares a barcode device's lookup data and writes it into the device.
#include "app/quorvane_app.h"
#include "device/hidapi_backend.h"

int main(int argc, char** argv) {
  quorvane::HidapiBackend backend;
  quorvane::CQuorvaneApp app(argc, argv, backend);
  return app.Run();
}
