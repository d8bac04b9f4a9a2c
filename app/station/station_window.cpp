/*
 * Builds the station's window and keeps it in step with the devices, the list and the jobs. The
 * Build methods fill the page from actions made beforehand. The device watch posts what it sees to
 * DevicesSeen, and the Job methods take in what the jobs tell; both change table_ and add log
 * lines. A log line goes from Note or Add into log_, through the filter shown_log_, and from there
 * into the text view. CheckList keeps the checked list in list_, and UpdateActions then decides
 * what the operator may do next.
 */
#include "app/station/station_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/code_page_text.h"
#include "app/screen_room.h"
#include "workflows/ending_words.h"
#include "workflows/job_texts.h"
#include "workflows/plain_words.h"

namespace quorvane {
namespace {

// The tip on the list box says "the last five lists" in words, so the two change together.
constexpr int kRecentLists = 5;
const char* const kRecentKey = "station/recentLists";

// A job's text as the log shows it: the program's own in the operator's language, what varies in
// it shown the same way where it is one of the program's own texts too; the device protocol's
// texts and the list checks' as they are, byte for byte.
QString ShownText(std::string_view text) {
  const auto own = RecogniseOwnText(text);
  // A text that is not one of the program's own is only decoded, not translated.
  if (!own) return FromCodePage(std::string(text));
  // The form is translated with its place marks still in it, so a translation may put the values
  // in another order.
  const QString form = QCoreApplication::translate("JobTexts", own->form);
  // One pass over the form, so that a value that holds "%2" stays as it is.
  QString shown;
  for (qsizetype at = 0; at < form.size(); ++at) {
    const QChar c = form.at(at);
    if (c == QLatin1Char('%') && at + 1 < form.size() && form.at(at + 1).isDigit()) {
      const auto number = static_cast<std::size_t>(form.at(at + 1).digitValue());
      // With two values, "%2" takes values[1], while "%0" and "%3" stay in the text as written.
      // One digit is read, so "%12" is the first value followed by a 2.
      if (number >= 1 && number <= own->values.size()) {
        // A value may itself be one of the program's own texts, so it goes through the same
        // translation.
        shown += ShownText(own->values[number - 1]);
        // Steps over the digit; the loop's own step then leaves the place mark behind.
        ++at;
        continue;
      }
    }
    shown += c;
  }
  return shown;
}

}  // namespace

StationWindow::StationWindow(HidBackend& backend, const StationSettings& settings,
                             std::chrono::milliseconds watch_every, QWidget* parent)
    : QMainWindow(parent),
      backend_(backend),
      settings_(settings),
      to_(*this),
      control_(backend_, settings_, to_) {
  setObjectName(QStringLiteral("StationWindow"));
  setWindowTitle(tr("Quorvane Station"));
  setWindowIcon(QIcon(QStringLiteral(":/icon_256.png")));
  setAcceptDrops(true);

  // The actions come before the page, since ButtonFor copies each action's text and state into its
  // button.
  MakeActions();
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("StationPage"));
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(BuildList());
  layout->addWidget(BuildBanner(central));

  auto* split = new QSplitter(Qt::Vertical, central);
  split->addWidget(BuildDevices());
  split->addWidget(BuildLog());
  // The devices first: where the screen is short, the log gives way.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setChildrenCollapsible(false);
  layout->addWidget(split, 1);
  PlacePage(central);
  // Needs every widget of the page, so it follows all the Build calls.
  SetTabOrder();

  // The time left of the jobs under way moves on between their percentages.
  auto* tick = new QTimer(this);
  connect(tick, &QTimer::timeout, &table_, &DeviceTable::Tick);
  tick->start(1000);

  resize(QSize(980, 700).boundedTo(ScreenRoom(*this)));
  UpdateActions();
  list_path_->setFocus();  // the keyboard starts where the work does
  // The watch starts last: what it reports ends in DevicesSeen, which uses the table, the filter
  // box and the log built above.
  watch_ = std::make_unique<DeviceWatch>(
      backend_, settings_.vendor_id, watch_every,
      [this](const DeviceChanges& changes, const OpenErrors& errors) {
        // The event takes copies of the devices and errors, so it does not depend on the
        // references passed to this call.
        to_.Post([present = changes.present, errors](StationEvents& e) {
          e.DevicesSeen(present, errors);
        });
      });
}

void StationWindow::MakeActions() {
  // Ties an action to the window's method that runs it, with the window as its owner.
  const auto make = [this](const QString& text, void (StationWindow::*run)()) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  load_action_ = make(tr("Lo&ad all"), &StationWindow::OnLoad);
  verify_action_ = make(tr("&Verify all"), &StationWindow::OnVerify);
  read_action_ = make(tr("&Read to file..."), &StationWindow::OnReadToFile);
  erase_action_ = make(tr("&Erase..."), &StationWindow::OnErase);
  auto_load_action_ = make(tr("A&uto-load"), &StationWindow::OnAutoLoad);
  stop_action_ = make(tr("&Stop"), &StationWindow::OnStop);
  // Disarm and Stop share one handler: OnStop goes by the control's state, and stopping an armed
  // station is what ends Auto-load.
  disarm_action_ = make(tr("D&isarm"), &StationWindow::OnStop);
}

// Makes a button that mirrors an action: a click triggers the action, and a change of the action's
// text or state is copied back. UpdateActions therefore sets the actions and leaves these buttons
// alone.
QPushButton* StationWindow::ButtonFor(QAction* action, QWidget* parent, const char* name) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setEnabled(action->isEnabled());
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  // The button is the context of this connection, so the connection ends with the button and its
  // pointer is not used afterwards.
  connect(action, &QAction::changed, button, [button, action] {
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
  });
  return button;
}

// Gives a widget its name and description for screen readers, and shows the same description as
// its tip.
void StationWindow::Describe(QWidget* widget, const QString& name, const QString& description) {
#if QT_CONFIG(accessibility)
  widget->setAccessibleName(name);
  widget->setAccessibleDescription(description);
#else
  (void)name;  // a Qt built without accessibility has no screen reader to tell
#endif
  widget->setToolTip(description);
}

QWidget* StationWindow::BuildBanner(QWidget* page) {
  banner_ = new QWidget(page);
  banner_->setObjectName(QStringLiteral("AutoLoadBanner"));
  // A plain widget does not paint its palette's background by itself, so without this the banner's
  // colour would not show.
  banner_->setAutoFillBackground(true);
  QPalette banner_colours = banner_->palette();
  banner_colours.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc2));
  // The text colour is fixed along with the background: a dark theme's light text would be hard to
  // read on pale yellow.
  banner_colours.setColor(QPalette::WindowText, Qt::black);
  banner_->setPalette(banner_colours);
  auto* banner_layout = new QHBoxLayout(banner_);
  banner_text_ = new QLabel(banner_);
  banner_text_->setWordWrap(true);
  QFont bold = banner_text_->font();
  bold.setBold(true);
  banner_text_->setFont(bold);
  disarm_ = ButtonFor(disarm_action_, banner_, "Disarm");
  Describe(banner_text_, tr("Auto-load"), tr("Auto-load is on: what it writes"));
  Describe(disarm_, tr("Disarm"), tr("Ends Auto-load; jobs under way stop at their next step"));
  banner_layout->addWidget(banner_text_, 1);
  banner_layout->addWidget(disarm_);
  // Hidden until OnAutoLoad shows it; ArmedEnded hides it again.
  banner_->hide();
  return banner_;
}

void StationWindow::PlacePage(QWidget* central) {
  // On a screen too small for the page (a large scale, large fonts, a small screen), the page
  // scrolls: every row and button stays within reach. Where it fits it does not, so that the
  // wrapped texts take no more room than the page has.
  const QSize room = ScreenRoom(*this);
  // Asked once the page is filled, since the smallest size follows from the widgets in it. Width
  // and height must both fit, or the page goes into the scroll area.
  const QSize least = central->minimumSizeHint();
  if (least.width() <= room.width() && least.height() <= room.height()) {
    setCentralWidget(central);
  } else {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("StationScroll"));
    // Lets the page grow with the window, so that it scrolls only below its smallest size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(central);
    setCentralWidget(scroll);
  }
}

void StationWindow::SetTabOrder() {
  // The tab order follows the page from top to bottom.
  setTabOrder(list_path_, open_);
  setTabOrder(open_, require13_);
  setTabOrder(require13_, disarm_);
  setTabOrder(disarm_, view_);
  setTabOrder(view_, load_);
  setTabOrder(load_, verify_);
  setTabOrder(verify_, read_);
  setTabOrder(read_, erase_);
  setTabOrder(erase_, skip_same_);
  setTabOrder(skip_same_, auto_load_);
  setTabOrder(auto_load_, stop_);
  setTabOrder(stop_, filter_);
  setTabOrder(filter_, copy_log_);
  setTabOrder(copy_log_, save_log_);
  setTabOrder(save_log_, log_view_);
}

QWidget* StationWindow::BuildList() {
  auto* box = new QGroupBox(tr("Barcode list"), this);
  auto* grid = new QVBoxLayout(box);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(tr("&List:"), box);
  list_path_ = new QComboBox(box);
  list_path_->setObjectName(QStringLiteral("ListPath"));
  list_path_->setEditable(true);
  // Enter on a typed path must not add it to the box; RememberList does that once the list is
  // accepted.
  list_path_->setInsertPolicy(QComboBox::NoInsert);
  // A long path in the recent lists would otherwise widen the box, and the page's smallest size
  // with it.
  list_path_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list_path_->setMinimumContentsLength(30);
  list_path_->addItems(QSettings().value(QLatin1String(kRecentKey)).toStringList());
  // Filling the box selects its first entry. The station starts with no list chosen, so the recent
  // ones are only on offer.
  list_path_->setCurrentIndex(-1);
  list_path_->lineEdit()->setAcceptDrops(false);  // a drop anywhere is the window's
  label->setBuddy(list_path_);
  Describe(list_path_, tr("Barcode list"),
           tr("The path of the tab-separated barcode list; the last five lists are offered"));
  open_ = new QPushButton(tr("&Open..."), box);
  open_->setObjectName(QStringLiteral("Open"));
  Describe(open_, tr("Open a list"), tr("Chooses the barcode list file"));
  row->addWidget(label);
  row->addWidget(list_path_, 1);
  row->addWidget(open_);
  grid->addLayout(row);
  require13_ = new QCheckBox(tr("Every barcode has &13 digits"), box);
  require13_->setObjectName(QStringLiteral("Require13"));
  require13_->setChecked(true);
  Describe(require13_, tr("13-digit check"),
           tr("Refuses a list whose barcodes do not have exactly 13 characters"));
  grid->addWidget(require13_);
  BuildListSummary(box, grid);

  connect(open_, &QPushButton::clicked, this, &StationWindow::OnOpen);
  // activated comes from the operator's choice and not from code that sets the index, so
  // RememberList refilling the box does not check the list again.
  connect(list_path_, &QComboBox::activated, this, [this] { CheckList(); });
  // Enter, or leaving the field, reads the list afresh: the path typed, or the file changed.
  connect(list_path_->lineEdit(), &QLineEdit::editingFinished, this, [this] { CheckList(); });
  connect(require13_, &QCheckBox::toggled, this, [this] {
    if (!list_path_->currentText().isEmpty()) CheckList();
  });
  return box;
}

void StationWindow::BuildListSummary(QWidget* box, QVBoxLayout* grid) {
  summary_ = new QLabel(tr("No list chosen yet."), box);
  summary_->setObjectName(QStringLiteral("ListSummary"));
  // Plain text, because the summary may quote a path or a list's contents, where angle brackets
  // must not be read as markup.
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Describe(summary_, tr("List summary"),
           tr("What the chosen list holds, or what to change in a refused list"));
  // Under a refusal's plain words, smaller, the refusal as the list's check tells it.
  detail_ = new QLabel(box);
  detail_->setObjectName(QStringLiteral("ListDetail"));
  detail_->setTextFormat(Qt::PlainText);
  detail_->setWordWrap(true);
  detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont smaller = detail_->font();
  // A font of 10 points becomes 8.5.
  smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
  detail_->setFont(smaller);
  Describe(detail_, tr("Refusal"), tr("Why the list is refused, as its check tells it"));
  detail_->hide();
  // The check's own words are a detail, shown on asking: the plain words come first.
  details_ = new QToolButton(box);
  details_->setObjectName(QStringLiteral("ListDetails"));
  details_->setText(tr("&Details"));
  Describe(details_, tr("Details"), tr("Shows the refusal as the list's check tells it"));
  details_->setCheckable(true);
  details_->setArrowType(Qt::RightArrow);
  details_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  details_->setAutoRaise(true);
  details_->hide();
  // The button's checked state is the one record of whether the details are open; CheckList reads
  // it when it shows the next refusal.
  connect(details_, &QToolButton::toggled, this, [this](bool shown) {
    details_->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    detail_->setVisible(shown);
  });
  grid->addWidget(summary_);
  grid->addWidget(details_);
  grid->addWidget(detail_);
}

QWidget* StationWindow::BuildDevices() {
  auto* box = new QGroupBox(tr("Devices"), this);
  auto* layout = new QVBoxLayout(box);
  view_ = new QTableView(box);
  view_->setObjectName(QStringLiteral("Devices"));
  // The table is shown without a sorting proxy, and Targets relies on that when it uses the view's
  // row numbers. The model is also set before selectionModel is connected below, since setting a
  // model makes a new selection model.
  view_->setModel(&table_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the table for the next widget in SetTabOrder instead of walking through its cells.
  view_->setTabKeyNavigation(false);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Must follow the call above, which sets the mode of every column and would undo this one.
  view_->horizontalHeader()->setSectionResizeMode(DeviceTable::kResult, QHeaderView::Stretch);
  view_->setWordWrap(false);
  // Three devices' rows always show: what else the page holds (the Auto-load banner, say)
  // takes its room from the log below.
  view_->setMinimumHeight(view_->horizontalHeader()->sizeHint().height() +
                          3 * view_->verticalHeader()->defaultSectionSize() +
                          2 * view_->frameWidth());
  Describe(view_, tr("Devices"),
           tr("The barcode devices present; select some to work on them, or none for all"));
  layout->addWidget(view_, 1);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &StationWindow::UpdateActions);
  // Rows that come or go change what Targets finds, even when the selection stays as it is.
  connect(&table_, &QAbstractItemModel::rowsInserted, this, &StationWindow::UpdateActions);
  connect(&table_, &QAbstractItemModel::rowsRemoved, this, &StationWindow::UpdateActions);

  layout->addLayout(BuildActions(box));
  return box;
}

QLayout* StationWindow::BuildActions(QWidget* box) {
  auto* actions = new QHBoxLayout;
  // The buttons start with the texts and states of their actions, made earlier in MakeActions.
  load_ = ButtonFor(load_action_, box, "Load");
  verify_ = ButtonFor(verify_action_, box, "Verify");
  read_ = ButtonFor(read_action_, box, "ReadToFile");
  erase_ = ButtonFor(erase_action_, box, "Erase");
  skip_same_ = new QCheckBox(tr("S&kip devices that hold this list"), box);
  skip_same_->setObjectName(QStringLiteral("SkipSame"));
  auto_load_ = ButtonFor(auto_load_action_, box, "AutoLoad");
  stop_ = ButtonFor(stop_action_, box, "Stop");
  Describe(load_, tr("Load"), tr("Writes the list into the selected devices, or into all"));
  Describe(verify_, tr("Verify"),
           tr("Reads the selected devices, or all, and tells whether they hold the list"));
  Describe(read_, tr("Read to file"), tr("Reads the selected device's data into a file"));
  Describe(erase_, tr("Erase"), tr("Erases the list stored in the selected devices"));
  Describe(skip_same_, tr("Skip if same"),
           tr("Leaves a device that already holds this list as it is"));
  Describe(auto_load_, tr("Auto-load"),
           tr("Loads the list into every device as it is plugged in, until disarmed"));
  Describe(stop_, tr("Stop"), tr("Stops the jobs under way at their next step"));
  for (QWidget* widget :
       {static_cast<QWidget*>(load_), static_cast<QWidget*>(verify_), static_cast<QWidget*>(read_),
        static_cast<QWidget*>(erase_), static_cast<QWidget*>(skip_same_)}) {
    actions->addWidget(widget);
  }
  // The stretch sets Auto-load and Stop apart from the jobs on chosen devices.
  actions->addStretch(1);
  actions->addWidget(auto_load_);
  actions->addWidget(stop_);
  return actions;
}

QWidget* StationWindow::BuildLog() {
  auto* box = new QGroupBox(tr("Event log"), this);
  auto* layout = new QVBoxLayout(box);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(tr("S&how:"), box);
  filter_ = new QComboBox(box);
  filter_->setObjectName(QStringLiteral("LogFilter"));
  // Each entry carries its device's row id, and 0 stands for every device, as StationLog::Shows
  // reads it.
  filter_->addItem(tr("All devices"), 0);
  label->setBuddy(filter_);
  Describe(filter_, tr("Show the log of"), tr("Shows the log of every device, or of one"));
  copy_log_ = new QPushButton(tr("&Copy log"), box);
  copy_log_->setObjectName(QStringLiteral("CopyLog"));
  save_log_ = new QPushButton(tr("Save lo&g..."), box);
  save_log_->setObjectName(QStringLiteral("SaveLog"));
  Describe(copy_log_, tr("Copy log"), tr("Copies the log as shown to the clipboard"));
  Describe(save_log_, tr("Save log"), tr("Saves the log as shown into a text file"));
  row->addWidget(label);
  row->addWidget(filter_);
  row->addStretch(1);
  row->addWidget(copy_log_);
  row->addWidget(save_log_);
  layout->addLayout(row);
  log_view_ = new QPlainTextEdit(box);
  log_view_->setObjectName(QStringLiteral("StationLog"));
  log_view_->setReadOnly(true);
  log_view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  log_view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The log follows new lines until the operator scrolls up, and again once scrolled down to the
  // end; the text growing or wrapping anew (a long line, a box shown) does not stop it.
  QScrollBar* bar = log_view_->verticalScrollBar();
  // actionTriggered comes from the operator's scrolling and not from setValue, so following the
  // log does not switch itself off. At this point the slider position has moved but the value has
  // not, which is why the position is compared.
  connect(bar, &QScrollBar::actionTriggered, this,
          [this, bar] { follow_log_ = bar->sliderPosition() >= bar->maximum(); });
  // The range grows when text is added or wraps anew; while following, the bar moves on to the new
  // end.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (follow_log_) bar->setValue(maximum);
  });
  Describe(log_view_, tr("Event log"), tr("Every step of every job, with its time and device"));
  layout->addWidget(log_view_, 1);
  connect(filter_, &QComboBox::currentIndexChanged, this, &StationWindow::OnFilter);
  // The view takes its lines from the filter and not from log_, so a line the filter hides is not
  // appended.
  connect(&shown_log_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { ShowNewLines(first, last); });
  connect(copy_log_, &QPushButton::clicked, this, &StationWindow::OnCopyLog);
  connect(save_log_, &QPushButton::clicked, this, &StationWindow::OnSaveLog);
  return box;
}

// The list

std::string StationWindow::ListPath() const {
  return list_path_->currentText().toLocal8Bit().toStdString();
}

// Setting the text from code does not count as choosing or finishing an edit, so the check is
// started here.
void StationWindow::TakeListPath(const QString& path) {
  list_path_->setCurrentText(path);
  CheckList();
}

bool StationWindow::TakeDropped(const QMimeData* dropped) {
  // One list is used at a time, so two files dropped together are refused rather than one being
  // picked.
  if (dropped == nullptr || !dropped->hasUrls() || dropped->urls().size() != 1) return false;
  const QUrl url = dropped->urls().first();
  if (!url.isLocalFile()) return false;
  TakeListPath(url.toLocalFile());
  return true;
}

void StationWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* carried = event->mimeData();
  // The same test as in TakeDropped, so that the pointer promises a drop only where one would be
  // taken.
  if (carried->hasUrls() && carried->urls().size() == 1 && carried->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void StationWindow::dropEvent(QDropEvent* event) {
  if (TakeDropped(event->mimeData())) event->acceptProposedAction();
}

void StationWindow::OnOpen() {
  if (const auto name = FileName(false, tr("Open a barcode list"),
                                 tr("Barcode lists and spreadsheets (*.txt *.tsv *.csv *.xlsx "
                                    "*.xls *.ods);;All files (*)"))) {
    TakeListPath(*name);
  }
}

void StationWindow::CheckList() {
  const QString path = list_path_->currentText();
  // Without a path the former list is let go, so that UpdateActions turns off the jobs that need
  // one.
  if (path.isEmpty()) {
    list_.reset();
    summary_->setText(tr("No list chosen yet."));
    detail_->clear();
    detail_->hide();
    details_->hide();
    UpdateActions();
    return;
  }
  // The namespace is needed: inside the class, the plain name means this method.
  list_ = quorvane::CheckList(ListPath(), require13_->isChecked(), settings_.trust);
  // A refusal leads with what to change, in the operator's words; the check's own text follows.
  const QString headline = ListSummary::Headline(*list_).trimmed();
  const QString fix = ListSummary::WhatToFix(list_->rejection);
  summary_->setText(fix.isEmpty() ? headline : fix);
  detail_->setText(fix.isEmpty() ? QString() : headline);
  details_->setVisible(!fix.isEmpty());
  // Details opened once stay open for the next refusal, since the button keeps its state.
  detail_->setVisible(!fix.isEmpty() && details_->isChecked());
  // A refused list is not remembered, so a mistyped path does not push a good one out.
  if (list_->list) RememberList(path);
  UpdateActions();
}

void StationWindow::RememberList(const QString& path) {
  QSettings settings;
  QStringList recent = settings.value(QLatin1String(kRecentKey)).toStringList();
  // Taking the path out first keeps it from standing twice: A, B, C, D, E becomes D, A, B, C, E
  // when D is used again. A new F gives F, A, B, C, D, and E drops out.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentLists) recent.removeLast();
  settings.setValue(QLatin1String(kRecentKey), recent);
  // Holds back the box's own signals while it is emptied and refilled.
  const QSignalBlocker quiet(list_path_);
  list_path_->clear();
  list_path_->addItems(recent);
  // The first entry is the path just checked, so the box shows the same text as before.
  list_path_->setCurrentIndex(0);
}

// The devices

void StationWindow::DevicesSeen(const std::vector<PresentDevice>& present,
                                const OpenErrors& errors) {
  // Ids and names are copied before Follow changes the table: a row it removes can then still be
  // named in the log.
  std::vector<std::pair<int, QString>> names_before;
  std::vector<int> away_before;  // rows kept in view while their device was unplugged
  std::vector<int> here_before;
  for (const DeviceRow& row : table_.rows()) {
    names_before.emplace_back(row.id, row.name);
    (row.present ? here_before : away_before).push_back(row.id);
  }
  const std::vector<int> added = table_.Follow(present);
  for (const DeviceRow& row : table_.rows()) {
    const auto error = errors.find(row.device.info.path);
    // rows() gives rows for reading only, so the one to change is looked up by its id.
    DeviceRow* mutable_row = table_.Find(row.id);
    const std::string reason = error == errors.end() ? std::string() : error->second;
    // Logged when the reason changes, not at each report of the same trouble. An error that goes
    // away is cleared below, so its return is logged again.
    if (mutable_row->open_error != reason && !reason.empty()) {
      Note(tr("%1 cannot be opened: %2. Another program may hold it, or this user may not open "
              "it: install the access rule as the administrator's guide tells, then plug it in "
              "again.")
               .arg(row.name, QString::fromStdString(reason)),
           row.id);
    }
    mutable_row->open_error = reason;
  }
  for (const int id : added) {
    const DeviceRow* row = table_.Find(id);
    Note(tr("%1 plugged in (%2).").arg(row->name, DeviceTable::ModeWord(row->device.mode)), id);
  }
  for (const int id : away_before) {
    const DeviceRow* row = table_.Find(id);
    // A running job's device may leave and return as it restarts, which is not the operator
    // plugging it in.
    if (row != nullptr && row->present && !row->running) {
      Note(tr("%1 plugged in again (%2).").arg(row->name, DeviceTable::ModeWord(row->device.mode)),
           id);
    }
  }
  // Two cases count as unplugged: the row is gone, or it was kept but its device has just left. A
  // row already away before is not reported a second time.
  for (const auto& [id, name] : names_before) {
    const DeviceRow* row = table_.Find(id);
    const bool was_here =
        std::find(here_before.begin(), here_before.end(), id) != here_before.end();
    // A device its job restarts is away for that; any other that leaves was unplugged.
    if (row == nullptr || (was_here && !row->present && !DeviceTable::Restarting(*row))) {
      Note(tr("%1 unplugged.").arg(name), id);
    }
  }
  // The filter offers the devices present, and keeps the one chosen while it is there.
  const int shown = filter_->currentData().toInt();
  // Without this, emptying and refilling the box would call OnFilter and rebuild the log view each
  // time the devices are reported.
  const QSignalBlocker quiet(filter_);
  filter_->clear();
  filter_->addItem(tr("All devices"), 0);
  for (const DeviceRow& row : table_.rows()) filter_->addItem(row.name, row.id);
  // Gives -1 when the chosen device's row is gone; the filter then falls back to all devices.
  const int at = filter_->findData(shown);
  filter_->setCurrentIndex(at < 0 ? 0 : at);
  // The box's signals are held back here, so the view is switched by hand when the choice had to
  // change.
  if (at < 0 && shown != 0) OnFilter();
  UpdateActions();
}

// The log

void StationWindow::Add(LogLine line) {
  // A line that brings its own time keeps it; the others are stamped as they are added.
  if (line.time.isNull()) line.time = QDateTime::currentDateTime();
  log_.Add(std::move(line));  // the view follows the filter's new rows (ShowNewLines)
}

// first and last count the filter's rows, not log_'s. Appending is enough because StationLog adds
// lines at its end.
void StationWindow::ShowNewLines(int first, int last) {
  for (int r = first; r <= last; ++r) {
    log_view_->appendPlainText(shown_log_.index(r, 0).data().toString());
  }
}

void StationWindow::Note(const QString& text, int row) {
  LogLine line;
  // Row 0 makes this a line of the station itself, shown under every filter. The name stays empty,
  // as Format leaves it out for this kind.
  line.row = row;
  line.text = text;
  line.kind = LogLine::Kind::kStation;
  Add(std::move(line));
}

void StationWindow::OnFilter() {
  shown_log_.Show(filter_->currentData().toInt());
  // Comes after Show: lines that reappear under the new filter may already have been appended by
  // ShowNewLines, and setting the whole text puts them in order, each once.
  log_view_->setPlainText(shown_log_.Text());
  log_view_->moveCursor(QTextCursor::End);
  // A new choice starts at the end of the log and follows it, wherever the operator had scrolled
  // before.
  follow_log_ = true;
  log_view_->verticalScrollBar()->setValue(log_view_->verticalScrollBar()->maximum());
}

void StationWindow::OnCopyLog() {
  QGuiApplication::clipboard()->setText(shown_log_.Text());
}

void StationWindow::OnSaveLog() {
  const auto name = FileName(true, tr("Save the log"), tr("Text files (*.txt);;All files (*)"),
                             QStringLiteral("quorvane-log.txt"));
  if (!name) return;
  QSaveFile file(*name);
  const QByteArray text = shown_log_.Text().toUtf8();
  // A short write counts as a failure too, and without the commit an earlier file of that name
  // stays as it was.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() ||
      !file.commit()) {
    Tell(tr("The log could not be saved to %1: %2").arg(*name, file.errorString()));
    return;
  }
  Note(tr("Log saved to %1.").arg(*name));
}

// Dialogs

bool StationWindow::Ask(const QString& text) {
  Note(text);
  // A function set by AnswerQuestions replies in place of the box; the question is in the log
  // either way.
  if (answer_) return answer_(text);
  return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void StationWindow::Tell(const QString& text, const QString& detail) {
  const QString whole = detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
  Note(whole);
  // With a function set by AnswerMessageBoxes, the text goes there and no box waits for a click.
  if (seen_) {
    seen_(whole);
    return;
  }
  QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.setDetailedText(detail);  // on asking: the plain words come first
  box.exec();
}

bool StationWindow::AskToStop(const QString& text) {
  Note(text);
  if (answer_) return answer_(text);
  QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  // Kept while the box is open, since exec goes on handling events: the jobs may end meanwhile,
  // and CloseStopQuestion then needs the box.
  stop_question_ = &box;
  const int answer = box.exec();
  // Cleared before the box leaves its scope, so that CloseStopQuestion does not reach a box that
  // is gone.
  stop_question_ = nullptr;
  return answer == QMessageBox::Yes;
}

void StationWindow::CloseStopQuestion() {
  // The question has lost its point once the jobs have ended. It is answered No, and OnStop and
  // closeEvent look at Busy for themselves.
  if (stop_question_ != nullptr && !Busy()) stop_question_->done(QMessageBox::No);
}

std::optional<QString> StationWindow::FileName(bool save, const QString& caption,
                                               const QString& filter, const QString& suggested) {
  // A name set by SetNextFileName stands in for one dialog and is then used up; the next call
  // opens a dialog again.
  if (next_file_) {
    std::optional<QString> name = *next_file_;
    next_file_.reset();
    return name;
  }
  const QString name = save ? QFileDialog::getSaveFileName(this, caption, suggested, filter)
                            : QFileDialog::getOpenFileName(this, caption, {}, filter);
  // A cancelled dialog gives an empty name, which callers receive as no name and stop.
  if (name.isEmpty()) return std::nullopt;
  return name;
}

void StationWindow::AnswerQuestions(std::function<bool(const QString&)> answer) {
  answer_ = std::move(answer);
}

void StationWindow::AnswerMessageBoxes(std::function<void(const QString&)> seen) {
  seen_ = std::move(seen);
}

void StationWindow::SetNextFileName(std::optional<QString> name) {
  next_file_ = std::move(name);
}

void StationWindow::SetPause(Pause pause) {
  control_.SetPause(std::move(pause));
}

// What the jobs tell

void StationWindow::JobStarted(const PresentDevice& device, StationTask task) {
  DeviceRow& row = table_.Adopt(device);
  row.running = true;
  row.job_path = device.info.path;
  row.state = DeviceState::kWorking;
  // Below zero means no progress told yet; JobProgress then starts the clock at the first
  // percentage.
  row.percent = -1;
  row.started = std::chrono::steady_clock::now();
  // What the device's last job left behind is cleared, so that it cannot pass for this job's
  // result.
  row.result.clear();
  row.result_detail.clear();
  row.last_text.clear();
  row.last_message.clear();
  row.ended_on.clear();
  // The box is locked while jobs run, so its text still names the list they were given.
  const QString list = list_path_->currentText();
  LogLine line;
  line.row = row.id;
  line.name = row.name;
  line.kind = LogLine::Kind::kSeparator;
  switch (task) {
    case StationTask::kLoad:
      line.text = tr("Load %1 into %2").arg(list, row.name);
      break;
    case StationTask::kVerify:
      line.text = tr("Verify %1 against %2").arg(row.name, list);
      break;
    case StationTask::kErase:
      line.text = tr("Erase %1").arg(row.name);
      break;
    case StationTask::kRead:
      line.text = tr("Read %1").arg(row.name);
      break;
  }
  Add(std::move(line));
  table_.Changed(row.id);
  UpdateActions();
}

void StationWindow::JobText(const std::string& job, const std::string& text, bool message) {
  DeviceRow* row = table_.OfJob(job);
  LogLine line;
  // A text whose job has no row goes under row 0 with the job's own name, so it shows under every
  // filter instead of being lost.
  line.row = row != nullptr ? row->id : 0;
  line.name = row != nullptr ? row->name : QString::fromStdString(job);
  line.text = ShownText(text);
  line.kind = message ? LogLine::Kind::kMessage : LogLine::Kind::kText;
  // The texts every job tells on its way say nothing of how it went: the row keeps what did.
  if (row != nullptr && !SaysNothingOfTheEnding(text)) {
    (message ? row->last_message : row->last_text) = line.text;
  }
  // Copied before the line is moved into the log; the explanation below needs the same row and
  // name.
  LogLine plain = line;
  Add(std::move(line));
  // Looked up by the text as the job told it, not by its translation, so the language makes no
  // difference.
  if (const char* words = PlainWords(text)) {
    plain.kind = LogLine::Kind::kPlain;
    plain.text = QCoreApplication::translate("PlainWords", words);
    Add(std::move(plain));
  }
}

void StationWindow::JobLamp(const std::string& job, Lamp lamp) {
  DeviceRow* row = table_.OfJob(job);
  // Only the busy lamp changes the row; the other lamps leave its state alone.
  if (row == nullptr || lamp != Lamp::Busy) return;
  row->state = DeviceState::kWorking;
  table_.Changed(row->id);
}

void StationWindow::JobProgress(const std::string& job, int percent) {
  DeviceRow* row = table_.OfJob(job);
  if (row == nullptr) return;
  // A second walk (a load after its comparison) starts the clock again.
  if (row->percent < 0 || percent < row->percent) row->started = std::chrono::steady_clock::now();
  // Stored after the comparison above, which needs the last value: a comparison that ended at 100
  // followed by a load at 2 restarts the clock, while 2 followed by 3 lets it run on.
  row->percent = percent;
  table_.Changed(row->id);
}

}  // namespace quorvane
