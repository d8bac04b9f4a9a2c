// The station window, driven as an operator would drive it, on Qt's offscreen platform, over
// several simulated devices.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/station/station_app.h"
#include "app/station/station_window.h"
#include "base/sha256.h"
#include "records/gather.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/qt_print.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "workflows/plain_words.h"

namespace quorvane {
namespace {

using testing::TempDir;

constexpr const char* kList =
    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n0123456789012\tBook\r\n";

QApplication& Application() {
  static int argc = 1;
  static char name[] = "quorvane-station-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    // Each test runs in a process of its own, side by side with others: the recent lists go to
    // this process's own folder, so that no other test's remove or write lands in them.
    static QTemporaryDir settings_folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_folder.path());
    auto* made = new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    return made;
  }();
  return *application;
}

// Simulated devices, the k-th (from 1) with serial SIM000k on USB port 1-k, each in its mode
// (nothing: plugged in later) and shaped by its words, and the station window over them.
struct Station {
  explicit Station(const std::vector<testing::SimulatedDevices::Shape>& shapes,
                   ListTrust trust = {})
      : devices(shapes) {
    Application();
    StationSettings settings;
    settings.trust = std::move(trust);
    settings.limits = TransferLimits{300, 250, 300};
    window =
        std::make_unique<StationWindow>(*devices.backend, settings, std::chrono::milliseconds(50));
    // A twentieth of each wait: a loader that never comes is given up after 3 s, not 60.
    window->SetPause([](int ms) { SleepPause(std::max(1, ms / 20)); });
    window->AnswerMessageBoxes([this](const QString& text) { told.push_back(text); });
    window->show();
  }

  ~Station() {
    window.reset();
    QSettings().remove(QStringLiteral("station"));
  }

  template <class T>
  T* Find(const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
  }

  QPushButton* Button(const char* name) {
    auto* button = Find<QPushButton>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }

  // Lets the window handle events until `done` holds or the time is up.
  template <class Done>
  bool WaitFor(Done done, int ms = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  bool Rows(std::size_t n) {
    return WaitFor([&] { return window->devices().rows().size() == n; }, 5000);
  }

  const DeviceRow& Row(std::size_t k) { return window->devices().rows().at(k); }

  QString Log() { return window->log().Text(0); }

  void Select(std::size_t k) {
    auto* view = Find<QTableView>("Devices");
    view->selectRow(static_cast<int>(k));
  }

  testing::SimulatedDevices devices;
  std::unique_ptr<StationWindow> window;
  std::vector<QString> told;
};

const QString kWritten =
    QStringLiteral("The list is written. Press the device's button twice to start using it.");

TEST(StationWindow, TheTableFollowsPluggingAndUnplugging) {
  Station s({{sim::Mode::kApplication, ""}, {sim::Mode::kApplication, ""}, {std::nullopt, ""}});
  ASSERT_TRUE(s.Rows(2));
  EXPECT_EQ(s.Row(0).name, QStringLiteral("1-1"));
  EXPECT_EQ(s.Row(1).device.info.serial, "SIM0002");
  EXPECT_EQ(s.Row(0).state, DeviceState::kReady);

  s.devices[2].Plug();
  ASSERT_TRUE(s.Rows(3));
  EXPECT_EQ(s.Row(2).name, QStringLiteral("1-3"));
  s.devices[0].Unplug();
  ASSERT_TRUE(s.Rows(2));
  EXPECT_EQ(s.Row(0).name, QStringLiteral("1-2"));
  EXPECT_TRUE(s.Log().contains(QStringLiteral("1-3 plugged in")));
  EXPECT_TRUE(s.Log().contains(QStringLiteral("1-1 unplugged.")));

  // The filter offers each device present, and shows only its lines.
  auto* filter = s.Find<QComboBox>("LogFilter");
  ASSERT_EQ(filter->count(), 3);
  filter->setCurrentIndex(filter->findText(QStringLiteral("1-3")));
  const QString shown = s.window->findChild<QPlainTextEdit*>("StationLog")->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("1-3 plugged in")));
  EXPECT_FALSE(shown.contains(QStringLiteral("1-2 plugged in")));
}

TEST(StationWindow, ADeviceThatCannotBeOpenedSaysWhyAndWhatFixesIt) {
  Station s({{sim::Mode::kApplication, ""}, {sim::Mode::kApplication, "noopen@1"}});
  ASSERT_TRUE(s.Rows(2));
  ASSERT_TRUE(s.WaitFor([&] { return !s.Row(1).open_error.empty(); }, 5000));
  EXPECT_TRUE(s.Row(0).open_error.empty());
  // The state says so, the cell what it means in the window's words; the system's reason and
  // what fixes it are in the tooltip.
  const QModelIndex unopened = s.window->devices().index(1, DeviceTable::kState);
  EXPECT_EQ(unopened.data().toString(), QStringLiteral("Cannot be opened"));
  const QModelIndex result = s.window->devices().index(1, DeviceTable::kResult);
  EXPECT_EQ(result.data().toString(),
            QStringLiteral("Another program holds it, or this user may not open it."));
  const QString tip = result.data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.startsWith(QStringLiteral("Cannot be opened: The device is not connected.")))
      << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("access rule")));
  EXPECT_TRUE(s.Log().contains(QStringLiteral("1-2 cannot be opened")));
  // The state is a word as well as an icon, and the word is what a screen reader reads.
  const QModelIndex state = s.window->devices().index(0, DeviceTable::kState);
  EXPECT_EQ(state.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ready"));
  EXPECT_FALSE(state.data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST(StationWindow, LoadAllTellsEachDeviceItsOwnEnd) {
  TempDir dir;
  qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
  // The third device is pulled out in the middle of its load.
  Station s(
      {{sim::Mode::kLoader, ""}, {sim::Mode::kApplication, ""}, {sim::Mode::kLoader, "unplug@30"}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  const QString summary = s.Find<QLabel>("ListSummary")->text();
  EXPECT_TRUE(summary.startsWith(QStringLiteral("Barcodes: 3. Size: "))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("CRC: 0x"))) << summary.toStdString();
  ASSERT_TRUE(s.Rows(3));
  QPushButton* load = s.Button("Load");
  EXPECT_EQ(load->text(), QStringLiteral("Lo&ad all"));
  ASSERT_TRUE(load->isEnabled());
  QTest::mouseClick(load, Qt::LeftButton);
  EXPECT_TRUE(s.window->Busy());
  EXPECT_FALSE(load->isEnabled());
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));

  EXPECT_EQ(s.Row(0).state, DeviceState::kDone);
  EXPECT_EQ(s.Row(1).state, DeviceState::kDone);
  EXPECT_EQ(s.Row(0).result, kWritten);
  // Pulled out, it stays in view with its failure until the next jobs start.
  ASSERT_EQ(s.window->devices().rows().size(), 3u);
  EXPECT_EQ(s.Row(2).state, DeviceState::kFailed);
  EXPECT_FALSE(s.Row(2).present);
  EXPECT_EQ(s.Row(2).result, QString::fromUtf8(PlainWords(s.Row(2).ended_on)));
  const QString log = s.Log();
  EXPECT_TRUE(log.contains(QStringLiteral("Load ") + QString::fromStdString(dir.File("list.txt")) +
                           QStringLiteral(" into 1-3")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Devices: 3. Done: 2. Failed: 1.")));
  // The station's records tell each job, as the command line's would.
  const auto records = records::Gather({dir.File("state/records.jsonl")});
  ASSERT_TRUE(records.ok());
  std::vector<std::string> lines;
  for (const auto& [line, file, order] : records->lines) {
    EXPECT_EQ(line.rest["by"], "station window");
    EXPECT_EQ(line.list_sha256,
              Sha256Hex({reinterpret_cast<const std::uint8_t*>(kList), std::strlen(kList)}));
    lines.push_back(line.command + " " + line.device_key + " " + line.result);
    // A job that did not end ok is told in the same plain words as the command line's records.
    if (line.result != "ok") {
      EXPECT_EQ(line.rest["plain"], PlainWords(s.Row(2).ended_on)) << line.rest.dump();
    }
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"load 1-1 ok", "load 1-2 ok", "load 1-3 failed"}));
  // The terse text of the failure is followed by what it means.
  EXPECT_TRUE(log.contains(QStringLiteral("    -> "))) << log.toStdString();
  EXPECT_TRUE(load->isEnabled());

  // What the table says of it is true: unplugged (not restarting, not in its loader), its
  // failure in plain words with the device's text in the tooltip; plugged in again, that is
  // told, and that it holds no complete list.
  const DeviceTable& table = s.window->devices();
  const auto cell = [&](int column, int role = Qt::DisplayRole) {
    return table.index(2, column).data(role).toString();
  };
  EXPECT_EQ(cell(DeviceTable::kName), QStringLiteral("1-3 (unplugged)"));
  EXPECT_EQ(cell(DeviceTable::kMode), QStringLiteral("Unplugged"));
  EXPECT_TRUE(log.contains(QStringLiteral("1-3 unplugged."))) << log.toStdString();
  const QString plain = QString::fromUtf8(PlainWords(s.Row(2).ended_on));
  ASSERT_FALSE(plain.isEmpty()) << s.Row(2).ended_on;
  EXPECT_TRUE(cell(DeviceTable::kResult).startsWith(plain));
  EXPECT_TRUE(cell(DeviceTable::kResult, Qt::ToolTipRole)
                  .contains(QString::fromStdString(s.Row(2).ended_on)));
  s.devices[2].Plug();
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(2).present; }, 5000));
  EXPECT_TRUE(cell(DeviceTable::kMode).endsWith(QStringLiteral("; holds no complete list")))
      << cell(DeviceTable::kMode).toStdString();
  EXPECT_TRUE(s.Log().contains(QStringLiteral("1-3 plugged in again (")));
}

// Each row shows its own end as soon as its job has ended, not once the slowest has: here the
// second device never restarts and its job waits its minute (a twentieth here) for a loader.
TEST(StationWindow, EachRowShowsItsEndWhileOthersStillWork) {
  TempDir dir;
  qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
  Station s({{sim::Mode::kLoader, ""}, {sim::Mode::kApplication, "stay"}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(2));
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(0).state == DeviceState::kDone; }));
  EXPECT_TRUE(s.window->Busy());
  EXPECT_EQ(s.Row(1).state, DeviceState::kWorking);
  EXPECT_EQ(s.Row(0).result, kWritten);
  EXPECT_TRUE(s.Row(0).result_time.isValid());
  EXPECT_TRUE(s.Log().contains(QStringLiteral("1-1: ") + kWritten)) << s.Log().toStdString();
  // Its record line is kept as it ends, too.
  const auto early = records::Gather({dir.File("state/records.jsonl")});
  ASSERT_TRUE(early.ok());
  EXPECT_EQ(early->lines.size(), 1U);

  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  EXPECT_EQ(s.Row(1).state, DeviceState::kFailed);
  EXPECT_LT(s.Row(0).result_time, s.Row(1).result_time);
}

TEST(StationWindow, ATypedPathIsReadOnEnterEachTime) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}});
  const std::string list = dir.Write("typed.txt", kList);
  auto* field = s.Find<QComboBox>("ListPath")->lineEdit();
  field->setFocus();
  QTest::keyClicks(field, QString::fromStdString(list));
  QTest::keyClick(field, Qt::Key_Return);
  auto* summary = s.Find<QLabel>("ListSummary");
  EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Barcodes: 3.")))
      << summary->text().toStdString();
  // The same path confirmed again reads the file as it is now.
  dir.Write("typed.txt", "Barcode\tName\r\n5012345678900\tPen\r\n");
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Barcodes: 1.")))
      << summary->text().toStdString();
}

// The log keeps following new lines after a refusal box, until the operator scrolls up.
TEST(StationWindow, TheLogFollowsNewLinesUntilScrolledUp) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}, {sim::Mode::kLoader, ""}});
  s.window->resize(700, 420);
  const QString path = QString::fromStdString(dir.Write("list.txt", kList));
  s.window->TakeListPath(path);
  ASSERT_TRUE(s.Rows(2));
  dir.Write("list.txt", "Barcode,Name\r\n5012345678900,Pen\r\n");  // refused when read afresh
  s.window->AnswerMessageBoxes({});                                // the real box, read and closed
  QTimer::singleShot(300, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  s.Button("Load")->click();
  auto* view = s.Find<QPlainTextEdit>("StationLog");
  QScrollBar* bar = view->verticalScrollBar();
  const auto more_lines = [&] {
    for (int k = 0; k < 6; ++k) {
      s.devices[1].Unplug();
      ASSERT_TRUE(s.Rows(1));
      s.devices[1].Plug();
      ASSERT_TRUE(s.Rows(2));
    }
    QCoreApplication::processEvents();
  };
  more_lines();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  const int read_at = bar->value();
  more_lines();
  EXPECT_EQ(bar->value(), read_at);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  more_lines();
  EXPECT_EQ(bar->value(), bar->maximum());
}

// Asked whether to stop, the operator may leave the question open: once every job has ended
// it closes itself, and nothing was stopped.
TEST(StationWindow, TheStopQuestionClosesItselfWhenNothingIsLeftToStop) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, "delay=5"}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(1));
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(0).percent > 0; }));
  s.window->AnswerQuestions({});  // the real question
  bool left_open = false;
  QTimer::singleShot(20000, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      left_open = true;
      box->close();
    }
  });
  QTest::mouseClick(s.Button("Stop"), Qt::LeftButton);  // returns once the question is gone
  EXPECT_FALSE(left_open);
  EXPECT_FALSE(s.window->Busy());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(s.Row(0).result, kWritten);
}

TEST(StationWindow, AutoLoadLoadsArrivalsAndLeavesADeviceHoldingTheList) {
  TempDir dir;
  Station s({{sim::Mode::kDirect, ""}, {std::nullopt, ""}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(1));
  // The first device gets the list before the station is armed.
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  ASSERT_EQ(s.Row(0).state, DeviceState::kDone);

  QTest::mouseClick(s.Button("AutoLoad"), Qt::LeftButton);
  auto* banner = s.window->findChild<QWidget*>("AutoLoadBanner");
  ASSERT_TRUE(banner->isVisible());
  // The summary in the banner's parentheses, without a full stop of its own inside them.
  const QString crc =
      s.Find<QLabel>("ListSummary")->text().section(QStringLiteral("CRC: "), 1).chopped(1);
  bool shows_crc = false;
  for (QLabel* label : banner->findChildren<QLabel*>()) {
    shows_crc |= label->text().contains(crc + QStringLiteral(")."));
  }
  EXPECT_TRUE(shows_crc);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(0).state == DeviceState::kUpToDate; }));
  // A device in direct mode needs no press of its button afterwards.
  EXPECT_EQ(s.Row(0).result,
            QStringLiteral("The device holds this list already, so nothing was written."));

  // The file replaced while armed: told once, and the arrival gets the list as it was read.
  const std::vector<std::uint8_t> armed = s.devices[0].flash();
  dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tAnother pen\r\n");
  s.devices[1].Plug();
  ASSERT_TRUE(s.WaitFor([&] {
    return s.window->devices().rows().size() == 2 && s.Row(1).state == DeviceState::kDone;
  }));
  EXPECT_EQ(s.Row(1).result, kWritten);
  EXPECT_EQ(s.Log().count(QStringLiteral("The list file changed after it was read")), 1);
  EXPECT_EQ(s.devices[1].flash(), armed);

  QTest::mouseClick(s.Button("Disarm"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(s.Log().contains(QStringLiteral("Auto-load is off.")));
}

TEST(StationWindow, StopAsksOnceADeviceIsChangingAndStopsOnYes) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, "delay=15"}, {sim::Mode::kLoader, "delay=15"}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(2));
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(0).percent > 0 && s.Row(1).percent > 0; }));
  std::vector<QString> asked;
  bool answer = false;
  s.window->AnswerQuestions([&](const QString& text) {
    asked.push_back(text);
    return answer;
  });
  QPushButton* stop = s.Button("Stop");
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("holds no complete list")));
  // It names the devices it stops.
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Stop the jobs on 1-1, 1-2?")))
      << asked[0].toStdString();
  EXPECT_TRUE(s.window->Busy());
  answer = true;
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_FALSE(stop->isEnabled());
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  // Stopped as asked is not a failure: its own state, word and icon.
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(s.Row(k).state, DeviceState::kStopped);
    EXPECT_TRUE(s.Row(k).result.startsWith(QStringLiteral("Stopped as asked")))
        << s.Row(k).result.toStdString();
    EXPECT_EQ(s.window->devices().index(static_cast<int>(k), DeviceTable::kState).data().toString(),
              QStringLiteral("Stopped"));
  }
  EXPECT_TRUE(
      s.Log().contains(QStringLiteral("Stopping the jobs on 1-1, 1-2: each ends at its "
                                      "next step.")))
      << s.Log().toStdString();
}

TEST(StationWindow, EraseNamesTheDeviceAndReadSavesItsData) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}, {sim::Mode::kLoader, ""}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(2));
  QPushButton* erase = s.Button("Erase");
  QPushButton* read = s.Button("ReadToFile");
  EXPECT_FALSE(erase->isEnabled());  // nothing selected: never all at once
  s.Select(1);
  ASSERT_TRUE(erase->isEnabled());
  std::vector<QString> asked;
  s.window->AnswerQuestions([&](const QString& text) {
    asked.push_back(text);
    return false;
  });
  QTest::mouseClick(erase, Qt::LeftButton);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("1-2"))) << asked[0].toStdString();
  EXPECT_FALSE(s.window->Busy());

  const QString dump = QString::fromStdString(dir.File("1-2.bin"));
  s.window->SetNextFileName(dump);
  QTest::mouseClick(read, Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  EXPECT_EQ(s.Row(1).state, DeviceState::kDone) << s.Row(1).result.toStdString();
  EXPECT_EQ(QFile(dump).size(), 2 << 20);
  EXPECT_EQ(s.Row(0).state, DeviceState::kReady);

  const QString saved = QString::fromStdString(dir.File("log.txt"));
  s.window->SetNextFileName(saved);
  QTest::mouseClick(s.Button("SaveLog"), Qt::LeftButton);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Read 1-2"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Start reading!")));
}

// Verify tells in a shop's words what each device holds; where and how much it differs is in
// the row's tooltip.
TEST(StationWindow, VerifyTellsWhatEachDeviceHolds) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}, {sim::Mode::kLoader, ""}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(2));
  s.Select(0);
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  s.window->findChild<QTableView*>(QStringLiteral("Devices"))->clearSelection();
  QTest::mouseClick(s.Button("Verify"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  EXPECT_EQ(s.Row(0).result, QStringLiteral("The device holds this list. Press its button twice to "
                                            "start using it again."));
  EXPECT_EQ(s.Row(1).result,
            QStringLiteral("The device holds no list. Load it to write this one."));
  const QString tip =
      s.window->devices().index(1, DeviceTable::kResult).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("flash address"))) << tip.toStdString();
}

TEST(StationWindow, ClosingDuringJobsStopsThemFirst) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, "delay=15"}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
  ASSERT_TRUE(s.Rows(1));
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(0).percent > 0; }));
  int asked = 0;
  s.window->AnswerQuestions([&](const QString&) { return ++asked > 0; });
  EXPECT_FALSE(s.window->close());  // not yet: the job stops first
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->isVisible(); }));
  EXPECT_FALSE(s.window->Busy());
  EXPECT_TRUE(s.Row(0).result.startsWith(QStringLiteral("Stopped as asked")));
  EXPECT_EQ(s.Row(0).state, DeviceState::kStopped);
}

// A refused list: the reader's words, then what to fix in plain words.
TEST(StationWindow, ARefusedListSaysWhatToFix) {
  struct Case {
    const char* text;
    const char* fix;
  } const cases[] = {
      {"Barcode,Name\r\n5012345678900,Pen\r\n", "comma-separated"},
      {"Barcode\tName\r\n5012345678900\tPen\r\n5012345678900\tCup\r\n",
       "Lines 2 and 3 hold the same barcode '5012345678900'"},
      {"Barcode\tName\r\n501234567890\tPen\r\n", "it must have 13"},
      // Files that are no list, or damaged text: the form's hint is the plain words.
      {"PK\x03\x04 the rest of a spreadsheet", "The file is a spreadsheet (xlsx or ods)"},
      {"\xEF\xBB\xBF"
       "B\t\xB1\xCA\r\n",
       "Byte 5 of the file cannot be read as UTF-8"},
  };
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fix);
    s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", c.text)));
    // What to change leads; the check's own text follows it.
    EXPECT_TRUE(s.Find<QLabel>("ListSummary")->text().contains(QString::fromUtf8(c.fix)))
        << s.Find<QLabel>("ListSummary")->text().toStdString();
    EXPECT_FALSE(s.Find<QLabel>("ListDetail")->text().isEmpty());
    EXPECT_FALSE(s.Button("Load")->isEnabled());
  }
}

// Where the station trusts a key, a list it did not sign is refused like a faulty one.
TEST(StationWindow, TakesOnlyAListSignedByATrustedKey) {
  const std::string signed_folder = QUORVANE_FIXTURES "/minisign/";
  auto keys = ReadTrustedKeys(signed_folder + "none", {signed_folder + "head-office.pub"});
  ASSERT_TRUE(keys.ok());
  ListTrust trust;
  trust.keys = keys.value();
  trust.required = true;
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}}, trust);
  ASSERT_TRUE(s.Rows(1));
  const QString list =
      QString::fromStdString(dir.Write("list.txt", testing::ReadFile(signed_folder + "list.txt")));
  s.window->TakeListPath(list);
  EXPECT_TRUE(s.Find<QLabel>("ListSummary")
                  ->text()
                  .contains(QStringLiteral("not signed by a key this station trusts")));
  EXPECT_TRUE(
      s.Find<QLabel>("ListDetail")->text().startsWith(QStringLiteral("There is no signature")));
  EXPECT_FALSE(s.Button("Load")->isEnabled());

  dir.Write("list.txt.minisig", testing::ReadFile(signed_folder + "list.txt.minisig"));
  s.window->TakeListPath(list);
  EXPECT_TRUE(s.Find<QLabel>("ListSummary")->text().startsWith(QStringLiteral("Barcodes: 2.")))
      << s.Find<QLabel>("ListSummary")->text().toStdString();
  // Who signed it is told beside it.
  EXPECT_TRUE(s.Find<QLabel>("ListSummary")->text().contains(QStringLiteral(" Signed: ")))
      << s.Find<QLabel>("ListSummary")->text().toStdString();
  EXPECT_TRUE(s.Button("Load")->isEnabled());
}

// A list without a barcode empties every device it reaches: Load and Auto-load ask first, and
// No (the default) starts nothing.
TEST(StationWindow, AnEmptyListIsLoadedOnlyWhenTheOperatorSaysSo) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}});
  s.window->TakeListPath(QString::fromStdString(dir.Write("empty.txt", "Barcode\tName\r\n")));
  ASSERT_TRUE(s.Rows(1));
  std::vector<QString> asked;
  bool answer = false;
  s.window->AnswerQuestions([&](const QString& text) {
    asked.push_back(text);
    return answer;
  });
  QTest::mouseClick(s.Button("AutoLoad"), Qt::LeftButton);
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0],
            QStringLiteral("This list holds no barcodes: loading it empties the devices. Go on?"));
  EXPECT_EQ(asked[1], asked[0]);
  EXPECT_FALSE(s.window->Busy());
  EXPECT_EQ(s.Row(0).state, DeviceState::kReady);

  answer = true;
  QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
  ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(s.Row(0).state, DeviceState::kDone) << s.Row(0).result.toStdString();
}

TEST(StationWindow, TheLastFiveListsAreOffered) {
  TempDir dir;
  Station s({{sim::Mode::kLoader, ""}});
  for (int i = 0; i < 7; ++i) {
    s.window->TakeListPath(
        QString::fromStdString(dir.Write("list" + std::to_string(i) + ".txt", kList)));
  }
  auto* path = s.Find<QComboBox>("ListPath");
  ASSERT_EQ(path->count(), 5);
  EXPECT_TRUE(path->itemText(0).endsWith(QStringLiteral("list6.txt")));
  EXPECT_TRUE(path->itemText(4).endsWith(QStringLiteral("list2.txt")));
}

// Every control a person reaches has a name a screen reader can say, and the access keys of
// the window are each used once.
TEST(StationWindow, EveryControlHasANameAndItsOwnAccessKey) {
  Station s({{sim::Mode::kLoader, ""}});
  std::multiset<QChar> keys;
  for (QWidget* widget : s.window->findChildren<QWidget*>()) {
    if (widget->focusPolicy() == Qt::NoFocus || qobject_cast<QComboBox*>(widget->parent())) {
      continue;  // a combo box's own line edit and list go with it
    }
    if (widget->inherits("QAbstractScrollArea") && !widget->inherits("QTableView") &&
        !widget->inherits("QPlainTextEdit")) {
      continue;
    }
    if (widget->parent() != nullptr && widget->parent()->inherits("QAbstractScrollArea")) {
      continue;  // its viewport and scroll bars
    }
    SCOPED_TRACE(widget->metaObject()->className());
#if QT_CONFIG(accessibility)
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
#else
    EXPECT_FALSE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
#endif
  }
  for (auto* button : s.window->findChildren<QAbstractButton*>()) {
    const qsizetype at = button->text().indexOf(QLatin1Char('&'));
    if (at >= 0) keys.insert(button->text().at(at + 1).toLower());
  }
  for (auto* label : s.window->findChildren<QLabel*>()) {
    const qsizetype at = label->text().indexOf(QLatin1Char('&'));
    if (at >= 0 && label->buddy() != nullptr) keys.insert(label->text().at(at + 1).toLower());
  }
  for (const QChar key : keys) EXPECT_EQ(keys.count(key), 1u) << QString(key).toStdString();
  EXPECT_GE(keys.size(), 12u);
}

TEST(StationWindow, FitsAt1024x768AlsoWithLargeFonts) {
  for (const double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    QFont font = QApplication::font();
    const QFont before = font;
    font.setPointSizeF(font.pointSizeF() * scale);
    Application().setFont(font);
    Station s({{sim::Mode::kLoader, ""}});
    const QSize needed = s.Find<QWidget>("StationPage")->minimumSizeHint();
    EXPECT_LE(needed.width(), 1024);
    EXPECT_LE(needed.height(), 768);
    Application().setFont(before);
  }
}

// On the screen the tests run on (tests/CMakeLists.txt runs this on 1366x768 at 100 % and on
// 1920x1080 at 150 % and 200 % as well), the station opens within the screen's room; maximised,
// it shows three devices' rows and every button without scrolling.
TEST(StationWindow, FitsTheScreen) {
  Station s({{sim::Mode::kLoader, ""}, {sim::Mode::kLoader, ""}, {sim::Mode::kLoader, ""}});
  ASSERT_TRUE(s.Rows(3));
  const QScreen* screen = s.window->screen();
  const QRect available = screen->availableGeometry();
  SCOPED_TRACE(QStringLiteral("%1x%2 at %3")
                   .arg(available.width())
                   .arg(available.height())
                   .arg(screen->devicePixelRatio())
                   .toStdString());
  EXPECT_LE(s.window->width(), available.width());
  EXPECT_LE(s.window->height(), available.height());
  // As it opens, with the Auto-load banner taking its room from the log: three rows show.
  if (available.width() >= 960 && available.height() >= 540) {
    auto* banner = s.Find<QWidget>("AutoLoadBanner");
    for (QLabel* text : banner->findChildren<QLabel*>()) {
      text->setText(QStringLiteral(
          "Auto-load is on: every barcode device plugged in gets "
          "/home/shop/Documents/Head office lists/2027-01 spring prices.txt (Barcodes: 2436. "
          "Size: 98.2 KB. CRC: 0x5A3C19E2. Signed: head office, 2 January 2027). A device that "
          "already holds it is left as it is."));
    }
    banner->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.Find<QTableView>("Devices")->verticalScrollBar()->maximum(), 0);
    s.Find<QWidget>("AutoLoadBanner")->hide();
  }
  s.window->showMaximized();
  s.window->setGeometry(available);  // the offscreen platform has no window manager to do it
  QCoreApplication::processEvents();
  // Down to the 960x540 that 200 % leaves of a 1920x1080 screen the page fits as it is and the
  // three rows show; on a smaller screen it scrolls to every button.
  auto* scroll = s.Find<QScrollArea>("StationScroll");
  if (available.width() >= 960 && available.height() >= 540) {
    EXPECT_EQ(scroll, nullptr);
    EXPECT_EQ(s.Find<QTableView>("Devices")->verticalScrollBar()->maximum(), 0);
  }
  for (QPushButton* button : s.window->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    if (scroll != nullptr) scroll->ensureWidgetVisible(button, 0, 0);
    QWidget* frame = scroll != nullptr ? scroll->viewport() : s.window.get();
    const QRect at(button->mapTo(frame, QPoint(0, 0)), button->size());
    EXPECT_TRUE(frame->rect().contains(at)) << button->objectName().toStdString();
  }
}

TEST(StationWindow, SpeaksChineseWhereTheSystemDoes) {
  Application();
  ASSERT_TRUE(InstallStationTranslations(
      Application(), QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)));
  {
    Station s({{sim::Mode::kLoader, ""}});
    EXPECT_NE(s.window->windowTitle(), QStringLiteral("Quorvane Station"));
    EXPECT_NE(s.Button("Load")->text(), QStringLiteral("Lo&ad all"));
    EXPECT_NE(QCoreApplication::translate("PlainWords", PlainWords("Out timeout!")),
              QString::fromUtf8(PlainWords("Out timeout!")));

    // The program's own texts in Chinese, the device protocol's byte for byte; one sentence
    // of counts, without a stray blank.
    TempDir dir;
    s.window->TakeListPath(QString::fromStdString(dir.Write("list.txt", kList)));
    ASSERT_TRUE(s.Rows(1));
    s.Find<QCheckBox>("SkipSame")->setChecked(true);
    QTest::mouseClick(s.Button("Load"), Qt::LeftButton);
    ASSERT_TRUE(s.WaitFor([&] { return !s.window->Busy(); }));
    const QString log = s.Log();
    EXPECT_TRUE(log.contains(QString::fromUtf8("先读取设备中的列表"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("正在写入不同的扇区"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("个扇区中有 1 个不同：已写入并读回校验")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Reading the device's list first")));
    EXPECT_TRUE(log.contains(QStringLiteral("Start loading!")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("失败：0 台。已有此列表：0 台。")))
        << log.toStdString();
    // The row's result and mode in Chinese: what happened, and what the device needs now.
    const DeviceTable& table = s.window->devices();
    EXPECT_TRUE(
        table.index(0, DeviceTable::kResult)
            .data()
            .toString()
            .startsWith(QString::fromUtf8("列表已写入。连按两下设备上的按钮，即可开始使用。（")));
    EXPECT_EQ(table.index(0, DeviceTable::kMode).data().toString(),
              QString::fromUtf8("加载模式：请连按两下设备上的按钮"));

    // A refusal leads with what to change, in Chinese; the check's own text follows.
    s.window->TakeListPath(
        QString::fromStdString(dir.Write("list.txt", "Barcode\tName\r\n501234567890\tPen\r\n")));
    const QString lead = s.Find<QLabel>("ListSummary")->text();
    EXPECT_TRUE(lead.startsWith(QString::fromUtf8("第 2 行"))) << lead.toStdString();
    // The check's own English words wait behind Details.
    auto* detail = s.Find<QLabel>("ListDetail");
    EXPECT_TRUE(detail->text().contains(QStringLiteral("13 digits")));
    EXPECT_FALSE(detail->isVisible());
    s.Find<QToolButton>("ListDetails")->click();
    EXPECT_TRUE(detail->isVisible());
  }
  for (QTranslator* translator : Application().findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  EXPECT_FALSE(InstallStationTranslations(Application(), QLocale(QLocale::Esperanto)));
}

}  // namespace
}  // namespace quorvane
