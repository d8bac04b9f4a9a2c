// The station window as a program: its translations and its run.
#pragma once

#include <QCoreApplication>
#include <QLocale>

#include "device/hid_backend.h"

namespace quorvane {

// Loads the station's texts in `locale`'s language, and Qt's own (the buttons of its dialogs).
// False when the station has no translation for it: its texts stay English.
bool InstallStationTranslations(QCoreApplication& application, const QLocale& locale);

// `quorvane --station`: the station window, in the system's language, until it is closed.
int RunStationWindow(int& argc, char** argv, HidBackend& backend);

}  // namespace quorvane
