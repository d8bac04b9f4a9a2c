// The real dialog, driven as an operator would drive it, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/dialog_job.h"
#include "app/dialog_units.h"
#include "app/log_entry.h"
#include "app/quorvane_app.h"
#include "app/quorvane_dlg.h"
#include "app/screen_room.h"
#include "base/process_lock.h"
#include "records/gather.h"
#include "sim/sim_backend.h"
#include "sim/sim_bus.h"
#include "tests/patterned_image.h"
#include "tests/qt_print.h"
#include "tests/sim_devices.h"
#include "tests/test_support.h"
#include "workflows/station.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

using testing::DeviceSettings;
using testing::TempDir;

int g_argc = 1;
char g_name[] = "quorvane-app-tests";
char* g_argv[] = {g_name, nullptr};

// A simulated device other programs could reach, as the system's are: its seat's lock in
// `folder` keeps them off it (none where `folder` is empty). Counts the frames written through
// it.
class LockingBackend : public sim::SimBackend {
 public:
  LockingBackend(sim::SimBus& bus, std::string folder)
      : SimBackend(bus), folder_(std::move(folder)) {}
  // A write given up on still calls into this backend: it ends before the backend goes.
  ~LockingBackend() override { EndAbandonedWrites(); }
  std::string DeviceLockFolder() const override { return folder_; }
  int Write(HidDevice* device, const std::uint8_t* data, std::size_t length) override {
    ++writes;
    return SimBackend::Write(device, data, length);
  }
  std::atomic<long> writes{0};

 private:
  std::string folder_;
};

// The application over a simulated device, its dialog shown.
struct Window {
  explicit Window(sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader),
                  std::string lock_folder = {})
      : bus(std::move(settings)),
        backend(bus, std::move(lock_folder)),
        app(g_argc, g_argv, backend),
        dlg(app.dialog()) {
    dlg.SetClock([] { return LocalTime{2021, 3, 5, 14, 5, 9, 7}; });
    dlg.show();
  }

  template <class T>
  T* Find(const char* name) {
    return dlg.findChild<T*>(QString::fromLatin1(name));
  }

  QString Log() { return Find<QPlainTextEdit>("IDC_LOG")->toPlainText(); }

  // Lets the window handle events until `done` holds or the time is up.
  template <class Done>
  bool WaitFor(Done done, int ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  sim::SimBus bus;
  LockingBackend backend;
  CQuorvaneApp app;
  CQuorvaneDlg& dlg;
};

TEST(Dialog, StartsAsTheTemplateSays) {
  Window w;
  EXPECT_EQ(w.dlg.windowTitle(), QStringLiteral("Quorvane_EN"));
  // Liberation Sans 9 pt, which `make deps` installs in Arial's place: dialog base units of
  // 7 x 14 pixels, so the template's 270 x 278 units are 473 x 487 pixels.
  // On Windows it is Arial itself, whose metrics Liberation Sans shares.
  const QString family = QFontInfo(DialogFont()).family();
  ASSERT_TRUE(family == QStringLiteral("Liberation Sans") || family == QStringLiteral("Arial"))
      << family.toStdString();
  EXPECT_EQ(w.dlg.size(), QSize(473, 487));
  EXPECT_EQ(w.Find<QPlainTextEdit>("IDC_LOG")->geometry(), QRect(42, 161, 392, 275));
  EXPECT_EQ(w.Find<QPushButton>("IDC_LOAD_FILE")->geometry(), QRect(345, 117, 88, 25));
  EXPECT_EQ(w.dlg.focusWidget(), w.Find<QLineEdit>("IDC_FILE_PATH"));
  EXPECT_EQ(w.Find<QLabel>("IDC_PROGRESS_TEXT")->text(), QStringLiteral("0%"));
  EXPECT_TRUE(w.Find<QCheckBox>("IDC_CHECK_13_DIGITS")->isChecked());
  EXPECT_TRUE(w.app.state().Require13Digits);
  EXPECT_FALSE(w.Find<QPushButton>("IDC_DELETE_DATA")->isVisible());
  EXPECT_TRUE(w.Find<QPushButton>("IDC_LOAD_FILE")->isEnabled());
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Success));
  const QList<QLabel*> labels = w.dlg.findChildren<QLabel*>();
  QStringList texts;
  for (const QLabel* label : labels) texts << label->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("File\xEF\xBC\x9A")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Progress status\xEF\xBC\x9A")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("State\xEF\xBC\x9A")));
}

// On the screen the tests run on (tests/CMakeLists.txt runs this on several screens and
// scales), the dialog keeps its template's size where the screen has room for it; where it has
// not, the template's page scrolls within the room and every control can be scrolled to.
TEST(Dialog, FitsTheScreen) {
  Window w;
  const QSize page = DialogUnitsFor(DialogFont()).ToPixels(0, 0, 270, 278).size();
  const QSize room = ScreenRoom(w.dlg);
  auto* scroll = w.dlg.findChild<QScrollArea*>(QStringLiteral("TemplateScroll"));
  if (page.width() <= room.width() && page.height() <= room.height()) {
    EXPECT_EQ(w.dlg.size(), page);
    EXPECT_EQ(scroll, nullptr);
    return;
  }
  ASSERT_NE(scroll, nullptr);
  EXPECT_LE(w.dlg.width(), room.width());
  EXPECT_LE(w.dlg.height(), room.height());
  for (const char* name : {"IDC_FILE_PATH", "IDC_OPEN", "IDC_LOAD_FILE", "IDC_LOG",
                           "IDC_CLEAR_LOGS", "IDC_CHECK_13_DIGITS"}) {
    auto* control = w.Find<QWidget>(name);
    scroll->ensureWidgetVisible(control, 0, 0);
    const QRect at(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll->viewport()->rect().intersects(at)) << name;
  }
}

// Dialog units to pixels as the platform converts a template: a quarter of the base width, an
// eighth of the base height, rounded to the nearest pixel.
TEST(DialogUnits, ConvertAsTheTemplateDoes) {
  const DialogUnits units{6, 15};
  EXPECT_EQ(units.ToPixels(24, 92, 224, 157), QRect(36, 173, 336, 294));
  EXPECT_EQ(units.ToPixels(0, 0, 270, 278), QRect(0, 0, 405, 521));
  EXPECT_EQ(DialogUnits({7, 14}).ToPixels(1, 1, 2, 3), QRect(2, 2, 4, 5));
}

TEST(Dialog, EnterDoesNothing) {
  Window w;
  QTest::keyClick(w.Find<QLineEdit>("IDC_FILE_PATH"), Qt::Key_Return);
  QTest::keyClick(w.Find<QPushButton>("IDC_LOAD_FILE"), Qt::Key_Enter);
  QTest::keyClick(w.Find<QPushButton>("IDC_OPEN"), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.dlg.isVisible());
  EXPECT_TRUE(w.Find<QPushButton>("IDC_LOAD_FILE")->isEnabled());
  EXPECT_TRUE(w.Log().isEmpty());
  EXPECT_EQ(w.bus.reports_from_host(), 0);
}

TEST(DialogDeathTest, EscapeEndsTheProgramWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Window w;
        QTest::keyClick(w.Find<QLineEdit>("IDC_FILE_PATH"), Qt::Key_Escape);
        std::exit(3);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DialogDeathTest, ClosingDuringAJobEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempDir dir;
        // An application that never switches: the job waits for its loader for a minute.
        Window w(DeviceSettings(sim::Mode::kApplication, "stay"));
        w.Find<QLineEdit>("IDC_FILE_PATH")
            ->setText(QString::fromStdString(
                dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n")));
        QTest::mouseClick(w.Find<QPushButton>("IDC_LOAD_FILE"), Qt::LeftButton);
        w.WaitFor([&] { return w.bus.reports_from_host() >= 2; });
        QTimer::singleShot(0, &w.dlg, [&] { w.dlg.close(); });
        std::exit(w.app.Run() == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Escape or closing the window while a load is writing: asked once; "Yes" stops the job at
// its next frame boundary (it tells what the device holds) and then ends the program; "No"
// lets it finish.
TEST(Dialog, EndingDuringAWriteAsksFirst) {
  for (const bool stop : {true, false}) {
    for (const bool escape : {true, false}) {
      SCOPED_TRACE(std::string(stop ? "stop" : "go on") + (escape ? ", Escape" : ", close"));
      TempDir dir;
      sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader);
      settings.reply_delay = std::chrono::milliseconds(5);  // the load takes a while
      Window w(settings);
      QStringList asked;
      w.dlg.AnswerQuestions([&](const QString& text) {
        asked << text;
        return stop;
      });
      bool ended = false;
      w.dlg.SetProgramEnd([&] { ended = true; });
      std::string list = "Barcode\tName\r\n";
      for (int i = 0; i < 60; ++i) list += std::to_string(4000000000000LL + i) + "\tArticle\r\n";
      w.Find<QLineEdit>("IDC_FILE_PATH")
          ->setText(QString::fromStdString(dir.Write("list.txt", list)));
      auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
      QTest::mouseClick(load, Qt::LeftButton);
      ASSERT_TRUE(w.WaitFor([&] { return w.app.state().stop.device_changed.load(); }));
      if (escape) {
        QTest::keyClick(w.Find<QLineEdit>("IDC_FILE_PATH"), Qt::Key_Escape);
      } else {
        w.dlg.close();
      }
      ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
      EXPECT_EQ(asked, QStringList{QStringLiteral("A load is writing to the device. Stopping now "
                                                  "leaves it without a complete list. Stop "
                                                  "anyway?")});
      EXPECT_EQ(ended, stop);
      EXPECT_EQ(w.Log().contains(QStringLiteral("it holds no complete list now")), stop);
      EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(),
                static_cast<int>(stop ? Lamp::Failure : Lamp::Success));
      EXPECT_TRUE(w.dlg.isVisible());
    }
  }
}

// The job goes on while the question is open: when it has ended by the time the operator says
// "Yes", the program ends at once, its load complete.
TEST(Dialog, AYesAfterTheJobEndedEndsTheProgram) {
  TempDir dir;
  sim::BusSettings settings = DeviceSettings(sim::Mode::kLoader);
  settings.reply_delay = std::chrono::milliseconds(2);
  Window w(settings);
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.dlg.AnswerQuestions([&](const QString&) {
    w.WaitFor([&] { return load->isEnabled(); });  // the operator answers late
    return true;
  });
  bool ended = false;
  w.dlg.SetProgramEnd([&] { ended = true; });
  w.Find<QLineEdit>("IDC_FILE_PATH")
      ->setText(
          QString::fromStdString(dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return w.app.state().stop.device_changed.load(); }));
  EXPECT_TRUE(w.dlg.EndRequested());  // what Escape and closing act on
  EXPECT_FALSE(ended);                // EndRequested's caller ends it
  EXPECT_FALSE(w.Log().contains(QStringLiteral("Stopped on request")));
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Success));
}

TEST(Dialog, EscapeInAMessageBoxClosesOnlyTheBox) {
  Window w;
  bool box_seen = false;
  QTimer::singleShot(100, [&] {
    QWidget* box = QApplication::activeModalWidget();
    box_seen = box != nullptr && box != &w.dlg;
    if (box != nullptr) QTest::keyClick(box, Qt::Key_Escape);
  });
  w.dlg.OnShowMessage("Out timeout!");  // returns once the box is closed
  EXPECT_TRUE(box_seen);
  EXPECT_TRUE(w.dlg.isVisible());
}

TEST(Dialog, LoadOnTheSimulatorEndsGreen) {
  TempDir dir;
  qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
  Window w;
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.Find<QLineEdit>("IDC_FILE_PATH")
      ->setText(QString::fromStdString(
          dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n0123456789012\tBook\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  EXPECT_FALSE(load->isEnabled());
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Success));
  EXPECT_EQ(w.Find<QLabel>("IDC_PROGRESS_TEXT")->text(), QStringLiteral("100%"));
  EXPECT_EQ(w.dlg.focusWidget(), load);  // Space loads again
  const QString header = QStringLiteral("-----2021-03-05  14:05:09:007-----\n");
  QString expected;
  for (const char* line :
       {"Size is:53", "There are 2", "In transition...", "Conversion Success!", "Start loading!",
        "Loading completed", "Complete!!",
        "Please double-click the button to exit loading mode\xEF\xBC\x81\xEF\xBC\x81"}) {
    expected += header + QString::fromUtf8(line) + QStringLiteral("\n\n");
  }
  EXPECT_EQ(w.Log(), expected);
  // The station's records tell the dialog's job too.
  const auto records = records::Gather({dir.File("state/records.jsonl")});
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->lines.size(), 1u);
  const records::RecordLine& line = records->lines[0].line;
  EXPECT_EQ(line.command + " " + line.result, "load ok");
  EXPECT_FALSE(line.device_key.empty());
  EXPECT_EQ(line.list_sha256.size(), 64u);
  EXPECT_EQ(line.rest["by"], "classic dialog");
}

TEST(Dialog, FailingLoadEndsRedWithTheButtonBack) {
  TempDir dir;
  qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
  Window w(DeviceSettings(std::nullopt));
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.Find<QLineEdit>("IDC_FILE_PATH")->setText(QStringLiteral("/nonexistent/list.txt"));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Failure));
  EXPECT_TRUE(w.Log().contains(QStringLiteral("No files, please check")));
  // Recorded as failed, naming no device: it reached none.
  const auto records = records::Gather({dir.File("state/records.jsonl")});
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->lines.size(), 1u);
  EXPECT_EQ(records->lines[0].line.result, "failed");
  EXPECT_EQ(records->lines[0].line.device_key, "");
}

// The machine-wide lock of the device `backend` lists first, held as another program would.
Result<ProcessLock, LockRefusal> HoldDevice(HidBackend& backend) {
  const std::vector<PresentDevice> present = ListDevices(backend, DeviceVendorId);
  return ProcessLock::NamedInFolder(MachineSeat(present.at(0)), backend.DeviceLockFolder());
}

// Another program working on the device keeps the dialog's jobs off it: each ends busy and red,
// nothing sent, and its record says so.
TEST(Dialog, AJobEndsBusyWhileAnotherProgramHoldsTheDevice) {
  struct Case {
    const char* button;
    const char* command;
  };
  for (const Case c : {Case{"IDC_LOAD_FILE", "load"}, Case{"IDC_DELETE_DATA", "erase"}}) {
    SCOPED_TRACE(c.button);
    TempDir dir;
    qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
    Window w(DeviceSettings(sim::Mode::kApplication), dir.File("locks"));
    const auto held = HoldDevice(w.backend);
    ASSERT_TRUE(held.ok());
    w.Find<QLineEdit>("IDC_FILE_PATH")
        ->setText(QString::fromStdString(
            dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n")));
    w.Find<QPushButton>(c.button)->click();
    ASSERT_TRUE(w.WaitFor([&] { return w.Find<QPushButton>("IDC_LOAD_FILE")->isEnabled(); }));
    EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Failure));
    EXPECT_EQ(w.bus.reports_from_host(), 0);
    EXPECT_TRUE(w.Log().endsWith(
        QString::fromStdString(messages::BusyElsewhere(QCoreApplication::applicationPid())) +
        QStringLiteral("\n\n")))
        << w.Log().toStdString();
    const auto records = records::Gather({dir.File("state/records.jsonl")});
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->lines.size(), 1u);
    EXPECT_EQ(records->lines[0].line.command + " " + records->lines[0].line.result,
              std::string(c.command) + " busy");
    EXPECT_EQ(records->lines[0].line.device_key, "1-1");
  }
}

// While the dialog's job works on its device it holds the device's lock: a station job of the
// command line's kind meanwhile ends busy, sending nothing, and the dialog's job goes on.
TEST(Dialog, AJobKeepsOtherProgramsOffItsDevice) {
  TempDir dir;
  // An application that never switches: the job waits for its loader, holding its device.
  Window w(DeviceSettings(sim::Mode::kApplication, "stay"), dir.File("locks"));
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.Find<QLineEdit>("IDC_FILE_PATH")
      ->setText(
          QString::fromStdString(dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return w.bus.reports_from_host() >= 2; }));

  LockingBackend other(w.bus, dir.File("locks"));
  Station station(other, {});
  station.SetUp(ChooseOneDevice(station.roster(), {}), {});
  testing::RecordingOperator op;
  const auto image = sim::PatternedImage(52);
  const std::vector<JobReport> reports =
      station.Run(StationTask::kLoad, image.get(), [&](std::size_t) -> Operator& { return op; });
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].ending, JobEnding::kBusyElsewhere);
  EXPECT_EQ(other.writes, 0);
  EXPECT_EQ(w.bus.reports_from_host(), 2);  // the dialog's two text commands alone

  // The dialog's job ends its own way once asked to stop.
  w.app.state().stop.requested = true;
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_TRUE(w.Log().contains(QStringLiteral("Stopped on request before anything was erased")));
}

// Which device the dialog's job works on: with several present and none named, the first, said
// so in the log, where the command line's station of one refuses; the other gets nothing. With
// none, it says so and its record names none.
TEST(DialogJob, WorksOnTheFirstDeviceOrTellsThereIsNone) {
  struct Case {
    const char* name;
    int devices;
    const char* told;
    Lamp lamp;
    const char* result;
    const char* device_key;
  };
  const Case cases[] = {
      {"two", 2,
       "2 barcode devices are present; working on /dev/hidraw-sim0 (serial SIM0001, USB port 1-1)",
       Lamp::Success, "ok", "1-1"},
      {"none", 0, "Undetected device", Lamp::Failure, "no-device", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    qputenv("QUORVANE_STATE_DIR", QByteArray::fromStdString(dir.File("state")));
    sim::SimBus first(DeviceSettings(sim::Mode::kApplication));
    sim::SimBus second(DeviceSettings(sim::Mode::kLoader, "", 2));
    std::vector<sim::SimBus*> buses = {&first, &second};
    buses.resize(static_cast<std::size_t>(c.devices));
    sim::SimBackend backend(buses);
    AppState state(backend);
    testing::RecordingOperator op;
    op.path = dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n");
    RunDialogJob(state, StationTask::kLoad, op, SleepPause);
    EXPECT_NE(std::find(op.log.begin(), op.log.end(), c.told), op.log.end());
    EXPECT_EQ(op.lamps, (std::vector<Lamp>{Lamp::Busy, c.lamp}));
    EXPECT_EQ(op.events.back(), "enable: load");
    EXPECT_EQ(second.reports_from_host(), 0);
    const auto records = records::Gather({dir.File("state/records.jsonl")});
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->lines.size(), 1u);
    EXPECT_EQ(records->lines[0].line.result, c.result);
    EXPECT_EQ(records->lines[0].line.device_key, c.device_key);
  }
}

// A spreadsheet file is no list: refused red before the checks. A list with no barcode is a
// list, and the dialog's job goes on with it as it always did.
TEST(Dialog, ASpreadsheetIsRefusedAndAnEmptyListIsLoaded) {
  TempDir dir;
  Window w;
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  auto* path = w.Find<QLineEdit>("IDC_FILE_PATH");
  path->setText(QString::fromStdString(dir.Write("prices.xlsx", "PK\x03\x04 and the sheet")));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Failure));
  EXPECT_TRUE(
      w.Log().endsWith(QStringLiteral("This is a spreadsheet file, not a tab-separated list.\n\n")))
      << w.Log().toStdString();

  path->setText(QString::fromStdString(dir.Write("empty.txt", "Barcode\tName\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Success));
  EXPECT_TRUE(w.Log().contains(QStringLiteral("There are 0")));
}

// The moment "Load file" comes back, it starts the next job: no "Another device job" gap.
TEST(Dialog, ClickingTheMomentTheButtonComesBackStartsTheNextJob) {
  TempDir dir;
  Window w;
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.Find<QLineEdit>("IDC_FILE_PATH")
      ->setText(QString::fromStdString(dir.Write("empty.txt", "Barcode\tName\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  for (int clicks = 1; clicks < 3; ++clicks) {
    ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
    QTest::mouseClick(load, Qt::LeftButton);  // at once, before any other event
  }
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled() && !w.dlg.JobRunning(); }));
  EXPECT_FALSE(w.Log().contains(QStringLiteral("Another device job")));
  EXPECT_EQ(w.Log().count(QStringLiteral("Loading completed")), 3);
}

TEST(Dialog, AJobWhoseThreadCannotStartEndsRed) {
  Window w;
  w.dlg.SetThreadStarter([](std::function<void(std::stop_token)>) -> std::jthread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  QTest::mouseClick(load, Qt::LeftButton);
  EXPECT_TRUE(load->isEnabled());
  EXPECT_EQ(w.Find<CLampButton>("IDC_LAMP")->state(), static_cast<int>(Lamp::Failure));
  EXPECT_TRUE(w.Log().contains(QStringLiteral("The job could not be started: ")))
      << w.Log().toStdString();
  EXPECT_FALSE(w.dlg.JobRunning());
}

// A window that goes away under its job takes the job's thread with it, without a hang: the
// job's pauses end early and its calls no longer reach the window.
TEST(Dialog, TheWindowGoingAwayEndsItsJob) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", "Barcode\tName\r\n5012345678900\tPen\r\n");
  const auto start = std::chrono::steady_clock::now();
  {
    // An application that never switches: the job would wait for its loader for a minute.
    Window w(DeviceSettings(sim::Mode::kApplication, "stay"));
    w.Find<QLineEdit>("IDC_FILE_PATH")->setText(QString::fromStdString(list));
    QTest::mouseClick(w.Find<QPushButton>("IDC_LOAD_FILE"), Qt::LeftButton);
    ASSERT_TRUE(w.WaitFor([&] { return w.bus.reports_from_host() >= 2; }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Texts in message boxes are plain text: markup from a device or the system shows as written.
TEST(Dialog, MessageBoxesShowMarkupAsText) {
  Window w;
  Qt::TextFormat format = Qt::RichText;
  QString text;
  QTimer::singleShot(100, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format = box->textFormat();
      text = box->text();
      box->accept();
    }
  });
  w.dlg.OnShowMessage("<b>x</b>");
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(text, QStringLiteral("<b>x</b>"));
}

TEST(Dialog, MessageBoxTellsItsTextUnderTheProgramsName) {
  TempDir dir;
  // The erase frame is never answered and the closing command of a short load neither: here
  // the closing frame (the 52nd) goes unanswered, which a message box tells.
  Window w(DeviceSettings(sim::Mode::kLoader, "noreply@52"));
  QStringList boxes;
  w.dlg.AnswerMessageBoxes([&](const QString& caption, const QString& text) {
    boxes << caption + QStringLiteral("|") + text;
  });
  auto* load = w.Find<QPushButton>("IDC_LOAD_FILE");
  w.Find<QLineEdit>("IDC_FILE_PATH")
      ->setText(QString::fromStdString(dir.Write("empty.txt", "Barcode\tName\r\n")));
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(w.WaitFor([&] { return load->isEnabled(); }));
  EXPECT_EQ(boxes, QStringList{QStringLiteral("quorvane-app-tests| Check failure!")});
}

TEST(Dialog, LampImagesInEachState) {
  Window w;
  auto* lamp = w.Find<CLampButton>("IDC_LAMP");
  struct {
    int state;
    QColor disc;
    QColor ground;
  } cases[] = {{1, QColor(255, 0, 0), QColor(227, 227, 227)},
               {2, QColor(0, 255, 0), QColor(239, 239, 239)},
               {3, QColor(255, 255, 0), QColor(239, 239, 239)},
               {7, QColor(255, 255, 0), QColor(239, 239, 239)}};
  for (const auto& c : cases) {
    lamp->SetState(c.state);
    const QImage image = lamp->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(24, 24)), c.disc) << c.state;
    EXPECT_EQ(QColor(image.pixel(0, 0)), c.ground) << c.state;
    EXPECT_EQ(QColor(image.pixel(47, 47)), c.ground) << c.state;
  }
}

TEST(LogEntry, FramedWithDateTimeAndMilliseconds) {
  EXPECT_EQ(FrameLogEntry("Start loading!", {2021, 3, 5, 14, 5, 9, 7}),
            "-----2021-03-05  14:05:09:007-----\r\nStart loading!\r\n\r\n");
  EXPECT_EQ(FrameLogEntry("x\r\n", {1999, 12, 31, 23, 59, 59, 999}),
            "-----1999-12-31  23:59:59:999-----\r\nx\r\n\r\n\r\n");
}

TEST(Dialog, ClearLogsAndTheCheckBox) {
  Window w;
  w.dlg.OnAppendLog("one");
  EXPECT_FALSE(w.Log().isEmpty());
  QTest::mouseClick(w.Find<QPushButton>("IDC_CLEAR_LOGS"), Qt::LeftButton);
  EXPECT_TRUE(w.Log().isEmpty());
  w.dlg.OnAppendLog("two");
  EXPECT_TRUE(w.Log().startsWith(QStringLiteral("-----2021-03-05")));

  auto* check = w.Find<QCheckBox>("IDC_CHECK_13_DIGITS");
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_FALSE(w.app.state().Require13Digits);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_TRUE(w.app.state().Require13Digits);
}

TEST(Dialog, OpenTakesTheChosenFileAndCancelChangesNothing) {
  Window w;
  auto* path = w.Find<QLineEdit>("IDC_FILE_PATH");
  path->setText(QStringLiteral("typed.txt"));
  w.dlg.SetNextFileName(std::nullopt);
  QTest::mouseClick(w.Find<QPushButton>("IDC_OPEN"), Qt::LeftButton);
  EXPECT_EQ(path->text(), QStringLiteral("typed.txt"));
  EXPECT_EQ(w.app.state().list_path.Get(), "");

  w.dlg.SetNextFileName(QStringLiteral("/data/list.txt"));
  QTest::mouseClick(w.Find<QPushButton>("IDC_OPEN"), Qt::LeftButton);
  EXPECT_EQ(path->text(), QStringLiteral("/data/list.txt"));
  EXPECT_EQ(w.app.state().list_path.Get(), "/data/list.txt");
  // Space now loads the list: it no longer lands in the path field, which it would empty.
  EXPECT_EQ(w.dlg.focusWidget(), w.Find<QPushButton>("IDC_LOAD_FILE"));
}

// The list named on the command line, and a file dropped on the window, fill the path field
// as Open does; a drop of anything but one local file changes nothing.
TEST(Dialog, TheCommandLineAndADropFillThePath) {
  char list[] = "/data/from-the-command-line.txt";
  int argc = 2;
  char* argv[] = {g_name, list, nullptr};
  sim::SimBus bus(DeviceSettings(sim::Mode::kLoader));
  sim::SimBackend backend(bus);
  CQuorvaneApp app(argc, argv, backend);
  app.dialog().show();
  auto* path = app.dialog().findChild<QLineEdit*>(QStringLiteral("IDC_FILE_PATH"));
  EXPECT_EQ(path->text(), QStringLiteral("/data/from-the-command-line.txt"));
  EXPECT_EQ(app.dialog().focusWidget(),
            app.dialog().findChild<QPushButton*>(QStringLiteral("IDC_LOAD_FILE")));

  EXPECT_TRUE(app.dialog().acceptDrops());
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    return app.dialog().TakeDropped(&data);
  };
  EXPECT_TRUE(drop({QUrl::fromLocalFile(QStringLiteral("/data/dropped.txt"))}));
  EXPECT_EQ(path->text(), QStringLiteral("/data/dropped.txt"));
  EXPECT_EQ(app.state().list_path.Get(), "/data/dropped.txt");
  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.invalid/list.txt"))}));
  EXPECT_FALSE(drop({QUrl::fromLocalFile(QStringLiteral("/a.txt")),
                     QUrl::fromLocalFile(QStringLiteral("/b.txt"))}));
  EXPECT_EQ(path->text(), QStringLiteral("/data/dropped.txt"));
}

}  // namespace
}  // namespace quorvane
