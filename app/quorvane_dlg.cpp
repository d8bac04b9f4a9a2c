#include "app/quorvane_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/code_page_text.h"
#include "app/dialog_job.h"
#include "app/dialog_units.h"
#include "app/screen_room.h"

namespace quorvane {
namespace {

constexpr const char* kJobNotStarted = "The job could not be started: ";
// Asked before the program ends under a job that has begun to change the device's flash.
constexpr const char* kStopWritingJob =
    "A load is writing to the device. Stopping now leaves it without a complete list. Stop "
    "anyway?";

// A pause that ends early once the window asks its job to stop.
void StoppablePause(const std::stop_token& stop, int milliseconds) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_for(lock, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
}

QPushButton* MakeButton(QWidget* parent, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setAutoDefault(false);  // Enter presses nothing
  button->setDefault(false);
  return button;
}

}  // namespace

QString ApplicationName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

CQuorvaneDlg::CQuorvaneDlg(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_state(state),
      m_operator(*this) {
  setWindowTitle(QStringLiteral("Quorvane_EN"));
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/icon_%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);
  setFont(DialogFont());
  const DialogUnits units = DialogUnitsFor(font());
  // The template's page: the controls where the template puts them.
  const QSize size = units.ToPixels(0, 0, 270, 278).size();
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("TemplatePage"));
  page->setFixedSize(size);
  BuildControls(*page, units);
  PlacePage(*page, size);
  ConnectControls();

  // The initial states.
  m_lamp->SetState(static_cast<int>(Lamp::Success));
  m_check13Digits->setChecked(true);
  m_state.Require13Digits = true;
  m_filePath->setFocus();
}

namespace {

// A static text of the template: `text` in UTF-8, aligned to the top and to `side`.
void AddLabel(QWidget* page, const char* text, Qt::Alignment side, const QRect& at) {
  auto* label = new QLabel(QString::fromUtf8(text), page);
  label->setAlignment(side | Qt::AlignTop);
  label->setGeometry(at);
}

}  // namespace

// The controls in the template's order, which is also the tab order.
void CQuorvaneDlg::BuildControls(QWidget& host, const DialogUnits& units) {
  QWidget* page = &host;
  AddLabel(page, "File\xEF\xBC\x9A", Qt::AlignRight, units.ToPixels(17, 21, 37, 8));

  m_filePath = new QLineEdit(page);
  m_filePath->setObjectName(QStringLiteral("IDC_FILE_PATH"));
  // A list dropped anywhere on the window fills the path, the path field included.
  setAcceptDrops(true);
  m_filePath->setAcceptDrops(false);
  m_filePath->setGeometry(units.ToPixels(58, 18, 131, 14));

  m_open = MakeButton(page, "Open");
  m_open->setObjectName(QStringLiteral("IDC_OPEN"));
  m_open->setGeometry(units.ToPixels(198, 18, 50, 14));

  // Captions that end in a line feed show without it, as a single-line button shows them.
  m_loadFile = MakeButton(page, "Load file");
  m_loadFile->setObjectName(QStringLiteral("IDC_LOAD_FILE"));
  m_loadFile->setGeometry(units.ToPixels(197, 67, 50, 14));

  m_log = new QPlainTextEdit(page);
  m_log->setObjectName(QStringLiteral("IDC_LOG"));
  m_log->setReadOnly(true);
  m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_log->setGeometry(units.ToPixels(24, 92, 224, 157));

  AddLabel(page, "Progress status\xEF\xBC\x9A", Qt::AlignRight, units.ToPixels(101, 69, 58, 8));

  m_progressText = new QLabel(QStringLiteral("0%"), page);
  m_progressText->setObjectName(QStringLiteral("IDC_PROGRESS_TEXT"));
  m_progressText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_progressText->setTextFormat(Qt::PlainText);
  m_progressText->setGeometry(units.ToPixels(165, 69, 29, 8));

  m_clearLogs = MakeButton(page, "Clear logs");
  m_clearLogs->setObjectName(QStringLiteral("IDC_CLEAR_LOGS"));
  m_clearLogs->setGeometry(units.ToPixels(213, 257, 50, 14));

  m_lamp = new CLampButton(page);
  m_lamp->setObjectName(QStringLiteral("IDC_LAMP"));
  m_lamp->setGeometry(units.ToPixels(49, 57, 52, 29));

  AddLabel(page, "State\xEF\xBC\x9A", Qt::AlignLeft, units.ToPixels(19, 70, 29, 8));

  m_deleteData = MakeButton(page, "Delete Data");
  m_deleteData->setObjectName(QStringLiteral("IDC_DELETE_DATA"));
  m_deleteData->setGeometry(units.ToPixels(22, 257, 50, 14));
  m_deleteData->hide();  // nothing in the program shows it

  m_check13Digits =
      new QCheckBox(QStringLiteral("Check whether the barcode is a 13 digit barcode"), page);
  m_check13Digits->setObjectName(QStringLiteral("IDC_CHECK_13_DIGITS"));
  m_check13Digits->setGeometry(units.ToPixels(26, 41, 167, 10));
}

// At the template's size wherever the screen has room for it; on a screen too small for it
// (a large scale on a small screen) the page scrolls within the room there is.
void CQuorvaneDlg::PlacePage(QWidget& page, QSize size) {
  const QSize room = ScreenRoom(*this);
  if (size.width() <= room.width() && size.height() <= room.height()) {
    setFixedSize(size);
  } else {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TemplateScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(&page);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize shown = (size + QSize(bar, bar)).boundedTo(room);
    setFixedSize(shown);
    scroll->setGeometry(QRect(QPoint(0, 0), shown));
  }
}

void CQuorvaneDlg::ConnectControls() {
  QWidget* order[] = {m_filePath,  m_open, m_loadFile,   m_log,
                      m_clearLogs, m_lamp, m_deleteData, m_check13Digits};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(m_open, &QPushButton::clicked, this, &CQuorvaneDlg::OnOpenClicked);
  connect(m_loadFile, &QPushButton::clicked, this, &CQuorvaneDlg::OnLoadFileClicked);
  connect(m_clearLogs, &QPushButton::clicked, this, &CQuorvaneDlg::OnClearLogsClicked);
  connect(m_deleteData, &QPushButton::clicked, this, &CQuorvaneDlg::OnDeleteDataClicked);
  connect(m_check13Digits, &QCheckBox::clicked, this, &CQuorvaneDlg::OnCheck13DigitsClicked);
}

CQuorvaneDlg::~CQuorvaneDlg() {
  EndJob(/*window_closing=*/true);
}

void CQuorvaneDlg::EndJob(bool window_closing) {
  if (!m_worker.joinable()) return;
  if (window_closing) {
    // The window goes away under a running job: its pauses end early and its calls, waiting
    // ones included, no longer reach the window.
    m_worker.request_stop();
    m_operator.Detach();
  }
  m_worker.join();
}

void CQuorvaneDlg::AnswerMessageBoxes(MessageBoxSeen seen) {
  m_messageBoxSeen = std::move(seen);
}

void CQuorvaneDlg::SetNextFileName(std::optional<QString> name) {
  m_nextFileName = std::move(name);
}

void CQuorvaneDlg::SetClock(std::function<LocalTime()> clock) {
  m_clock = std::move(clock);
}

void CQuorvaneDlg::SetThreadStarter(ThreadStarter starter) {
  m_startThread = std::move(starter);
}

void CQuorvaneDlg::OnShowMessage(std::string_view text) {
  const QString caption = ApplicationName();
  const QString message = FromCodePage(text);
  if (m_messageBoxSeen) {
    m_messageBoxSeen(caption, message);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, caption, message, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);  // texts from the system or a device are never markup
  box.exec();
}

void CQuorvaneDlg::OnAppendLog(std::string_view text) {
  // The entry is added at the end; what the log already holds is not read again.
  std::string entry = FrameLogEntry(text, m_clock());
  QString shown = FromCodePage(entry);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor(m_log->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown);
  m_log->setTextCursor(cursor);
  m_log->ensureCursorVisible();
}

void CQuorvaneDlg::OnSetLamp(Lamp lamp) {
  m_lamp->SetState(static_cast<int>(lamp));
}

void CQuorvaneDlg::SetProgressText(std::string_view text) {
  m_progressText->setText(FromCodePage(text));
}

std::string CQuorvaneDlg::FilePathText() const {
  return m_filePath->text().toLocal8Bit().toStdString();
}

void CQuorvaneDlg::EnableCommand(Command) {
  // Both commands come back together: one device job at a time. The keyboard goes back to
  // "Load file", so that Space loads again.
  m_loadFile->setEnabled(true);
  m_deleteData->setEnabled(true);
  m_loadFile->setFocus();
  if (m_endWhenJobEnds && m_programEnd) m_programEnd();
}

void CQuorvaneDlg::AnswerQuestions(QuestionAnswer answer) {
  m_questionAnswer = std::move(answer);
}

void CQuorvaneDlg::SetProgramEnd(std::function<void()> end) {
  m_programEnd = std::move(end);
}

bool CQuorvaneDlg::AskToStop() {
  const QString text = QString::fromLatin1(kStopWritingJob);
  if (m_questionAnswer) return m_questionAnswer(text);
  QMessageBox box(QMessageBox::Warning, ApplicationName(), text, QMessageBox::Yes | QMessageBox::No,
                  this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool CQuorvaneDlg::EndRequested() {
  if (!JobRunning() || !m_state.stop.device_changed) return true;
  if (m_endWhenJobEnds) return false;  // agreed already: the job is stopping
  if (!AskToStop()) return false;
  // The job goes on while the question is open; it may have ended meanwhile.
  if (!JobRunning()) return true;
  m_endWhenJobEnds = true;
  m_state.stop.requested = true;
  return false;
}

void CQuorvaneDlg::closeEvent(QCloseEvent* event) {
  if (!EndRequested()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool CQuorvaneDlg::JobRunning() const {
  return m_state.jobs.busy() || !m_loadFile->isEnabled();
}

void CQuorvaneDlg::OnOpenClicked() {
  std::optional<QString> chosen;
  if (m_nextFileName) {
    chosen = *m_nextFileName;
    m_nextFileName.reset();
  } else {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters(
        {QStringLiteral("(*.txt)"), QStringLiteral("(*.fw)"),
         QString::fromUtf8("\xE6\x89\x80\xE6\x9C\x89\xE6\x96\x87\xE4\xBB\xB6(*.*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first();
    }
  }
  if (!chosen) return;  // cancelled: nothing changes
  TakeListPath(*chosen);
}

void CQuorvaneDlg::TakeListPath(const QString& path) {
  if (JobRunning()) return;
  m_state.list_path.Set(path.toLocal8Bit().toStdString());
  m_filePath->setText(QString::fromLocal8Bit(m_state.list_path.Get().c_str()));
  // With a list named, the keyboard goes to "Load file": Space loads it, where in the path
  // field it would have replaced the path.
  if (!path.isEmpty()) m_loadFile->setFocus();
}

namespace {

// The one local file a drag carries; empty when it carries anything else.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void CQuorvaneDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!JobRunning() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

bool CQuorvaneDlg::TakeDropped(const QMimeData* dropped) {
  const QString file = DroppedFile(dropped);
  if (file.isEmpty() || JobRunning()) return false;
  TakeListPath(file);
  return true;
}

void CQuorvaneDlg::dropEvent(QDropEvent* event) {
  if (TakeDropped(event->mimeData())) event->acceptProposedAction();
}

void CQuorvaneDlg::StartJob(StationTask task) {
  m_loadFile->setEnabled(false);
  m_deleteData->setEnabled(false);
  // The previous job has given its command back, its last act: this join is immediate.
  EndJob(/*window_closing=*/false);
  m_state.stop.Reset();
  try {
    // Nobody waits for the job; it gives the commands back as its last act.
    m_worker = m_startThread([this, task](std::stop_token stop) {
      const Pause pause = [stop](int milliseconds) { StoppablePause(stop, milliseconds); };
      RunDialogJob(m_state, task, m_operator, pause);
    });
  } catch (const std::system_error& error) {
    OnAppendLog(std::string(kJobNotStarted) + error.what());
    OnSetLamp(Lamp::Failure);
    EnableCommand(Command::kLoadFile);
  }
}

void CQuorvaneDlg::OnLoadFileClicked() {
  StartJob(StationTask::kLoad);
}

void CQuorvaneDlg::OnDeleteDataClicked() {
  StartJob(StationTask::kErase);
}

void CQuorvaneDlg::OnClearLogsClicked() {
  m_log->clear();
}

void CQuorvaneDlg::OnCheck13DigitsClicked() {
  m_state.Require13Digits = m_check13Digits->isChecked();
}

}  // namespace quorvane
