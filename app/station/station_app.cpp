/*
 * Starts the station: sets up the Qt application, installs the translations, gathers the settings
 * and runs the window's event loop. The application's names are set before the window is built,
 * because its QSettings find their store by them.
 */
#include "app/station/station_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>

#include "app/station/station_window.h"
#include "base/os.h"
#include "device/frames.h"

namespace quorvane {

bool InstallStationTranslations(QCoreApplication& application, const QLocale& locale) {
  auto* qt = new QTranslator(&application);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  }
  auto* station = new QTranslator(&application);
  if (!station->load(locale, QStringLiteral("quorvane_station"), QStringLiteral("_"),
                     QStringLiteral(":/i18n"))) {
    return false;
  }
  // Qt asks the translator installed last first, so the station's texts come before Qt's own where
  // both hold one.
  QCoreApplication::installTranslator(station);
  return true;
}

int RunStationWindow(int& argc, char** argv, HidBackend& backend) {
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  InstallStationTranslations(application, QLocale::system());
  StationSettings settings;
  if (const char* setting = std::getenv("QUORVANE_QUERY_PATTERN"); setting != nullptr) {
    if (const auto pattern = ParseQueryPattern(setting)) settings.query_pattern = *pattern;
  }
  const MachineTrust machine = ReadMachineTrust(os::SystemTrustedKeysFolder());
  settings.trust = machine.trust;
  StationWindow window(backend, settings);
  if (!machine.problem.empty()) window.TellProblem(QString::fromStdString(machine.problem));
  // The words after --station: a list to take.
  const QStringList words = QCoreApplication::arguments();
  // Word 0 is the program itself. With two paths given, both are checked in turn and the second
  // stays in the field, as TakeListPath replaces the text.
  for (qsizetype i = 1; i < words.size(); ++i) {
    if (!words.at(i).startsWith(QLatin1Char('-'))) window.TakeListPath(words.at(i));
  }
  window.show();
  return application.exec();
}

}  // namespace quorvane
