// What the command line says beside the log's own texts: the figures of a rejection and what
// the file's form suggests, in text and in JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/console_operator.h"
#include "cli/option_help.h"
#include "cli/terminal_text.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace quorvane::testing {
namespace {

std::string Numbered(std::size_t count) {
  std::string text = "Barcode\tName\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += std::to_string(1000000000000ull + i) + "\tx\r\n";
  }
  return text;
}

struct FiguresCase {
  const char* name;
  std::string list;
  const char* figures;  // the line after the log's text
  nlohmann::json line;
  nlohmann::json value;
  nlohmann::json limit;
};

using testing::PrintTo;

class CliFigures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(CliFigures, SayTheNumbersBesideTheLogsText) {
  const FiguresCase& c = GetParam();
  TempDir dir;
  const std::string list = dir.Write("list.txt", c.list);
  const CliRun text = Cli({"check", list});
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.out.find(std::string("\n  ") + c.figures + "\n"), std::string::npos) << text.out;
  const CliRun json = Cli({"check", "--json", list});
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["result"], "rejected");
  EXPECT_EQ(document["line"], c.line);
  EXPECT_EQ(document["value"], c.value);
  EXPECT_EQ(document["limit"], c.limit);
}

INSTANTIATE_TEST_SUITE_P(
    CliWords, CliFigures,
    ::testing::Values(
        FiguresCase{"FileTooLarge", std::string(768001, 'x'),
                    "The file has 768001 bytes; the limit is 768000.", nullptr, 768001, 768000},
        FiguresCase{"BarcodeTooLong", "Barcode\tName\r\n50123456789001\tPen\r\n",
                    "Line 2: the barcode '50123456789001' has 14 bytes; the limit is 13.", 2,
                    "50123456789001", 13},
        FiguresCase{"BarcodeTooShort", "Barcode\tName\r\n5012345678900\tPen\r\n\r\n123\tCup\r\n",
                    "Line 3: the barcode '123' has 3 bytes; exactly 13 are needed (--any-length "
                    "takes 1 to 13).",
                    3, "123", 13},
        FiguresCase{"TooManyBarcodes", Numbered(2001),
                    "The list has 2001 barcodes; the limit is 2000.", nullptr, 2001, 2000},
        FiguresCase{"Duplicate",
                    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n"
                    "5012345678900\tInk\r\n",
                    "Lines 2 and 4 both hold the barcode '5012345678900'.", 4, "5012345678900",
                    nullptr},
        FiguresCase{"TooManyColumns",
                    "Barcode\tA\tB\tC\tD\tE\tF\tG\tH\tI\tJ\tK\tL\tM\tN\tO\tP\tQ\r\n",
                    "Line 1 names 17 value columns; the limit is 16.", 1, 17, 16}),
    [](const auto& row) { return std::string(row.param.name); });

// On a terminal the bar fits the width, with fewer figures where it is narrow; the job ends
// with a summary line.
// What a terse text means, on a terminal: broken between words, every line indented.
TEST(CliWords, PlainWordsBreakBetweenWordsToTheWidth) {
  const struct {
    const char* text;
    std::size_t width;
    const char* wrapped;
  } cases[] = {
      {"No barcode device was found", 40, "  No barcode device was found"},
      {"No barcode device was found, or the one found did not answer", 20,
       "  No barcode device\n  was found, or the\n  one found did not\n  answer"},
      {"a unbreakablewordlongerthantheline b", 12, "  a\n  unbreakablewordlongerthantheline\n  b"},
      // Chinese breaks between characters, two columns each, never before a closing mark
      // nor after an opening one.
      {"列表已写入。连按两下设备上的按钮，即可开始使用。", 20,
       "  列表已写入。连按两\n  下设备上的按钮，即\n  可开始使用。"},
      {"设备“SIM0001”已写入", 14, "  设备\n  “SIM0001”已\n  写入"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::WrapIndented(c.text, c.width, "  "), c.wrapped);
  }
}

// A log line on a terminal: broken between words, its first line after what the line already
// shows, the blank a device text starts with kept, wide characters counted as two columns.
TEST(CliWords, LogLinesBreakBetweenWordsAndKeepTheirLeadingBlank) {
  const struct {
    const char* text;
    std::size_t first;
    std::size_t width;
    const char* wrapped;
  } cases[] = {
      {" Check failure!", 40, 40, " Check failure!"},
      {" Check failure!", 8, 40, " Check\n  failure!"},
      {"Waiting for the device to restart", 10, 20, "Waiting\n  for the device to\n  restart"},
      {"a unbreakablewordlongerthantheline b", 5, 12, "a\n  unbreakablewordlongerthantheline\n  b"},
      {"\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4\xB1\xE8\xB4\xA5 ok", 11, 20,
       "\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4\xB1\xE8\xB4\xA5 ok"},
      {"\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4\xB1\xE8\xB4\xA5 ok", 10, 20,
       "\xE6\xA0\xA1\xE9\xAA\x8C\xE5\xA4\xB1\xE8\xB4\xA5\n  ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::WrapLine(c.text, c.first, c.width, "  "), c.wrapped);
  }
}

// Off a terminal a walk is told at most once a tenth; a walk that starts again is told again.
TEST(CliWords, ProgressOffATerminalIsOneLineATenth) {
  cli::TenthSteps steps;
  std::vector<int> told;
  for (const int percent : {0, 0, 0, 3, 9, 10, 15, 19, 20, 55, 100, 100, 0, 0, 40}) {
    if (steps.Tell(percent)) told.push_back(percent);
  }
  EXPECT_EQ(told, (std::vector<int>{0, 10, 20, 55, 100, 0, 40}));
}

// The same texts on a terminal 40 columns wide and in a file: broken between words there, one
// line each with the CR LF a text brings here.
TEST(CliWords, LogLinesFitANarrowTerminalAndStayWholeInAFile) {
  const std::string text = "Loader mode found, writing sector 12 of 40 now.";
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::FILE* terminal = fdopen(slave, "w");
  std::FILE* file = std::tmpfile();
  for (std::FILE* out : {terminal, file}) {
    cli::ConsoleOperator op(out, cli::JobStyle(out, {}));
    op.AppendLog(text);
    op.ShowMessage(" Check failure!");
    op.ShowMessage("The bar code in line 3 is less than 13 digits\r\n");
    std::fflush(out);
  }
  std::fclose(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  close(master);
  std::rewind(file);
  std::string kept;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    kept.append(buffer, got);
  }
  std::fclose(file);

  std::size_t lines = 0;
  for (std::size_t at = 0; at < shown.size(); ++lines) {
    const std::size_t end = std::min(shown.find('\n', at), shown.size());
    std::string line = shown.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    EXPECT_LT(line.size(), 40u) << line;
    EXPECT_FALSE(line.ends_with("secto") || line.starts_with("r 12")) << line;
    at = end + 1;
  }
  EXPECT_GT(lines, 3u) << shown;
  EXPECT_NE(shown.find("[message]  Check"), std::string::npos) << shown;
  EXPECT_NE(kept.find("] " + text + "\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("] [message]  Check failure!\n  "), std::string::npos) << kept;
  EXPECT_TRUE(kept.ends_with("] [message] The bar code in line 3 is less than 13 digits\r\n"))
      << kept;
}

TEST(CliWords, TheProgressFitsTheTerminal) {
  for (const unsigned short columns :
       {static_cast<unsigned short>(40), static_cast<unsigned short>(120)}) {
    SCOPED_TRACE(columns);
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::FILE* out = fdopen(slave, "w");
    cli::ConsoleOperator op(out, cli::JobStyle(out, {}));
    op.SetTotal([] { return std::uint64_t{437 * 1024}; });
    for (const int percent : {0, 57, 100}) op.SetProgress(percent);
    op.Finish();
    std::fclose(out);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    close(master);
    // Every drawing of the bar, between the carriage returns that start them.
    std::size_t at = 0;
    while ((at = shown.find("\r\033[K[", at)) != std::string::npos) {
      at += 4;
      const std::size_t end = shown.find_first_of("\r\n", at);
      EXPECT_LT(end - at, columns) << shown.substr(at, end - at);
    }
    EXPECT_NE(shown.find("57%  249.1 KB of 437.0 KB"), std::string::npos) << shown;
    EXPECT_NE(shown.find("wrote 437.0 KB in "), std::string::npos) << shown;
  }
}

// A usage error is one line and where to read more, never the whole help; the help is there
// when asked for, and every command's ends with the one table of exit codes.
TEST(CliWords, UsageErrorsAreOneLineAndHelpIsAskedFor) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string told;
  } rows[] = {
      {{}, 2, "quorvane-cli: no command given\nTry 'quorvane-cli --help'.\n"},
      {{"check"}, 2, "quorvane-cli: no barcode list given\nTry 'quorvane-cli check --help'.\n"},
      {{"load", "--jsn", "x.txt"},
       2,
       "quorvane-cli: unknown option --jsn (did you mean --json?)\nTry 'quorvane-cli load "
       "--help'.\n"},
      {{"lod"},
       2,
       "quorvane-cli: unknown command 'lod' (did you mean load?)\nTry 'quorvane-cli --help'.\n"},
      {{"help", "nosuch"}, 2, "quorvane-cli: unknown command 'nosuch'"},
      {{"--verison"},
       2,
       "quorvane-cli: unknown option --verison (did you mean --version?)\nTry 'quorvane-cli "
       "--help'.\n"},
      {{"-V"}, 0, std::string("quorvane-cli ") + QUORVANE_VERSION_TEXT + "\n"},
      {{"help", "watch"}, 0, "Usage: quorvane-cli watch"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(nothing)" : row.args.front());
    const CliRun run = Cli(row.args);
    EXPECT_EQ(run.code, row.code);
    EXPECT_NE(run.out.find(row.told), std::string::npos) << run.out;
    if (row.code != 0) {
      EXPECT_EQ(run.out.find("Usage:"), std::string::npos) << run.out;
    }
  }
  const std::string table = Cli({"--help"}).out.substr(Cli({"--help"}).out.find("Exit status"));
  EXPECT_NE(table.find("128+N"), std::string::npos);
  for (const char* command :
       {"check", "build", "inspect", "devices", "load", "erase", "verify", "read", "watch"}) {
    const std::string help = Cli({command, "--help"}).out;
    EXPECT_TRUE(help.ends_with(table)) << command;
  }
}

// The options part of each help comes from what the command registered: every option its
// usage line names is described there, and no line runs past 80 columns off a terminal.
TEST(CliWords, EveryOptionOfTheUsageLineIsDescribed) {
  for (const char* command :
       {"check", "build", "inspect", "devices", "load", "erase", "verify", "read", "watch"}) {
    SCOPED_TRACE(command);
    const std::string help = Cli({command, "--help"}).out;
    const std::string usage = help.substr(0, help.find("\n\n"));
    std::istringstream words(usage);
    for (std::string word; words >> word;) {
      word = word.substr(word.find_first_not_of('['));
      if (!word.starts_with('-')) continue;
      word = word.substr(0, word.find_first_of("]."));
      const bool described = help.find("\n  " + word + " ") != std::string::npos ||
                             help.find("\n  " + word + ", ") != std::string::npos ||
                             help.find(", " + word + " ") != std::string::npos;
      EXPECT_TRUE(described) << word << "\n" << help;
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The help wraps anew to any terminal's width, between words only: every word stays whole and
// in its place, and a line runs past the width only where one word is wider than the room.
TEST(CliWords, TheHelpWrapsToTheTerminalBetweenWords) {
  for (const char* command : {"", "check", "build", "inspect", "devices", "load", "erase", "verify",
                              "read", "watch", "report"}) {
    const std::string help = command[0] == '\0' ? Cli({"--help"}).out : Cli({"help", command}).out;
    for (const std::size_t width : {40u, 80u, 120u}) {
      SCOPED_TRACE(std::string(command) + " at " + std::to_string(width));
      const std::string wrapped = cli::WrapHelpText(help, width);
      EXPECT_EQ(WordsOf(wrapped), WordsOf(help));
      std::istringstream lines(wrapped);
      for (std::string line; std::getline(lines, line);) {
        if (line.size() > width) {
          EXPECT_EQ(WordsOf(line).size(), 1u) << line;
        }
      }
    }
  }
  // Table rows and usage lines keep their column where it fits.
  EXPECT_EQ(cli::WrapHelpText("  1      the list was rejected, or the job\n"
                              "         failed on the device\n",
                              40),
            "  1      the list was rejected, or the\n"
            "         job failed on the device\n");
  EXPECT_EQ(cli::WrapHelpText("Usage: quorvane-cli check [--any-length] [--json] LIST\n", 80),
            "Usage: quorvane-cli check [--any-length] [--json] LIST\n");
  EXPECT_EQ(cli::WrapHelpText("Usage: quorvane-cli check [--any-length] [--json] LIST\n", 44),
            "Usage: quorvane-cli check [--any-length]\n"
            "              [--json] LIST\n");
}

// Every example of the manual page, run as written against two simulated devices: the names it
// gives a real station's devices stand for the simulator's, and the examples that watch until
// Ctrl+C get it after a few seconds. None may be refused, and each must end as it says.
TEST(CliWords, TheManualPagesExamplesRunAsWritten) {
  std::ifstream page(QUORVANE_MAN_PAGE);
  ASSERT_TRUE(page);
  std::vector<std::string> examples;
  bool in_examples = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH")) in_examples = line == ".SH EXAMPLES";
    if (in_examples && line.starts_with(".B quorvane-cli ")) {
      std::string example = line.substr(3);
      for (std::size_t at; (at = example.find("\\-")) != std::string::npos;) {
        example.replace(at, 2, "-");
      }
      examples.push_back(example);
    }
  }
  ASSERT_GE(examples.size(), 5u);
  TempDir dir;
  const std::map<std::string, std::string> names = {
      {"barcodes.txt", std::string(QUORVANE_EXAMPLES) + "/barcodes.txt"},
      {"loads.jsonl", dir.File("loads.jsonl")},
      {"A1B2C3", "SIM0001"},
      {"1-1", "SIM0001"},
      {"1-2", "SIM0002"}};
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    // The stand-in library goes into quorvane-cli alone, not into timeout.
    std::string command =
        "timeout --preserve-status -s INT 5 env ASAN_OPTIONS=verify_asan_link_order=0 "
        "LD_PRELOAD=" +
        Quote(QUORVANE_HIDSIM) + " HIDSIM_DEVICES=2 HIDSIM_FLASH=" + Quote(dir.File("flash1")) +
        " HIDSIM_2_FLASH=" + Quote(dir.File("flash2")) + " " + Quote(QUORVANE_CLI);
    std::istringstream words(example.substr(std::string("quorvane-cli").size()));
    for (std::string word; words >> word;) {
      const auto named = names.find(word);
      command += " " + Quote(named == names.end() ? word : named->second);
    }
    const CliRun run = Shell(command);
    const bool watches = example.find("watch") != std::string::npos;
    EXPECT_EQ(run.code, watches ? 130 : 0) << run.out;
  }
}

// What `args` print on a terminal `columns` wide, its line ends as the program wrote them.
std::string OnTerminal(const std::vector<std::string>& args, unsigned short columns,
                       const cli::Language& language = {}) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 50;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  termios raw{};
  tcgetattr(slave, &raw);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // "\n" as written, not "\r\n"
  tcsetattr(slave, TCSANOW, &raw);
  std::FILE* terminal = fdopen(slave, "w");
  cli::Console console;
  console.out = terminal;
  console.err = terminal;
  console.language = language;
  const std::vector<std::string_view> words(args.begin(), args.end());
  (void)cli::RunCommandLine(words, console);
  std::fclose(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  close(master);
  return shown;
}

// One station's records: a device loaded, one whose load failed, in the words a load keeps.
std::string ShopRecords(TempDir& dir) {
  const auto line = [](int sequence, const char* device, const char* result, const char* plain) {
    nlohmann::json record = {{"station", "shop-with-a-long-name-7"},
                             {"sequence", sequence},
                             {"command", "load"},
                             {"device_key", device},
                             {"result", result},
                             {"list_sha256", "aaaa"},
                             {"list", "/srv/lists/spring-prices.txt"},
                             {"time", "2027-01-03T09:00:00.000+01:00"}};
    if (plain != nullptr) record["plain"] = plain;
    return record.dump() + "\n";
  };
  std::filesystem::create_directories(dir.File("records/shop"));
  dir.Write("records/shop/records.jsonl",
            line(1, "1-1", "ok", nullptr) +
                line(2, "1-2", "failed",
                     "The device stopped taking data while it was being written. Check the "
                     "cable and load it again."));
  return dir.File("records");
}

// The report on a terminal of any width breaks between words only (a terminal too narrow for
// its table gets a paragraph per station); off a terminal it keeps one line each.
TEST(CliWords, TheReportWrapsToTheTerminalBetweenWords) {
  TempDir dir;
  const std::string records = ShopRecords(dir);
  const std::string plain = Cli({"report", records}).out;
  ASSERT_NE(plain.find("1-2: The device stopped taking data"), std::string::npos) << plain;
  const auto bare = [](std::string word) {
    while (!word.empty() && std::string_view(",:;").find(word.back()) != std::string_view::npos) {
      word.pop_back();
    }
    return word;
  };
  std::set<std::string> whole;
  for (const std::string& word : WordsOf(plain)) whole.insert(bare(word));
  for (const unsigned short width : {std::uint16_t{40}, std::uint16_t{80}, std::uint16_t{120}}) {
    SCOPED_TRACE(width);
    const std::string shown = OnTerminal({"report", records}, width);
    for (const std::string& word : WordsOf(shown)) {
      EXPECT_TRUE(whole.contains(bare(word))) << word << " in\n" << shown;
    }
    if (width == 120) {
      EXPECT_EQ(shown, plain);
    }
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      if (cli::Columns(line) >= width) {
        EXPECT_EQ(WordsOf(line).size(), 1u) << line;
      }
    }
  }
}

// Under a Chinese locale the report's words, and the reason a device does not hold the list,
// are Chinese; names and figures stay as the records tell them.
TEST(CliWords, TheReportSpeaksTheUsersLanguage) {
  TempDir dir;
  const std::string records = ShopRecords(dir);
  const CliRun report = Cli({"report", records}, nullptr, cli::Language::Named("zh_CN.UTF-8"));
  EXPECT_NE(report.out.find("列表 spring-prices.txt"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("2 台设备：1 台已有此列表（50.0 %），其中 0 台原本就有，1 台没有"),
            std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("1-2: 写入时设备停止接收数据。"), std::string::npos) << report.out;
  EXPECT_EQ(report.out.find("The device"), std::string::npos) << report.out;
}

// The manual page and the commands' --help name the same options: neither tells of an option
// the other does not know.
TEST(CliWords, TheManualPageAndTheHelpListTheSameOptions) {
  std::ifstream page(QUORVANE_MAN_PAGE);
  ASSERT_TRUE(page);
  std::set<std::string> in_page;
  const std::regex option(R"(--[a-z0-9][a-z0-9-]*[a-z0-9])");
  for (std::string line; std::getline(page, line);) {
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
      in_page.insert(it->str());
    }
  }
  std::set<std::string> in_help;
  for (const char* command : {"check", "build", "inspect", "devices", "load", "erase", "verify",
                              "read", "watch", "report"}) {
    std::istringstream help(Cli({"help", command}).out);
    for (std::string line; std::getline(help, line);) {
      if (!line.starts_with("  -")) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
        in_help.insert(it->str());
        break;  // the option's own name; its text may name others
      }
    }
  }
  EXPECT_FALSE(in_help.empty());
  for (const char* own : {"--help", "--version"}) {  // the program's own, not a command's
    in_help.insert(own);
  }
  std::vector<std::string> only_help;
  std::vector<std::string> only_page;
  std::set_difference(in_help.begin(), in_help.end(), in_page.begin(), in_page.end(),
                      std::back_inserter(only_help));
  std::set_difference(in_page.begin(), in_page.end(), in_help.begin(), in_help.end(),
                      std::back_inserter(only_page));
  EXPECT_EQ(only_help, std::vector<std::string>{}) << "options the manual page does not describe";
  EXPECT_EQ(only_page, std::vector<std::string>{}) << "options the manual page names in vain";
}

// The program under a Chinese locale: its own texts, the plain line, the lamp and the counts in
// Chinese; the device protocol's texts byte for byte as the device tells them.
TEST(CliWords, ALoadUnderAChineseLocaleSpeaksChinese) {
  const CliRun load = SimulatedCli(
      {{"HIDSIM_DEVICES", "2"}, {"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}},
      {"load", "--all", "--skip-same", QUORVANE_EXAMPLES "/barcodes.txt"});
  EXPECT_EQ(load.code, 0) << load.out;
  for (const char* shown :
       {"先读取设备中的列表", "列表已写入。连按两下设备上的按钮，即可开始使用。",
        "指示灯：绿色（完成）", "2 台设备：2 台完成，0 台已有此列表，0 台失败", "Start loading!",
        "Complete!!"}) {
    EXPECT_NE(load.out.find(shown), std::string::npos) << shown << " in\n" << load.out;
  }
  EXPECT_EQ(load.out.find("Reading the device's list first"), std::string::npos) << load.out;
  EXPECT_EQ(load.out.find("Lamp:"), std::string::npos) << load.out;

  // A refused list: the reader's own text as it is, the figures and the hint in Chinese.
  TempDir dir;
  const CliRun check =
      SimulatedCli({{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""}},
                   {"check", dir.Write("list.txt", "Barcode,Name\n5012345678900,Pen\n")});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("The bar code in line 2 is larger than to 13 bits"), std::string::npos);
  EXPECT_NE(
      check.out.find("  第 2 行：条码 '5012345678900,Pen' 占 17 个字节，上限是 13 个字节。\n"),
      std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("  第 2 行没有制表符"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace quorvane::testing
