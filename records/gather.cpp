#include "records/gather.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/regular_file.h"

namespace quorvane::records {
namespace {

namespace fs = std::filesystem;

struct FileLines {
  std::vector<RecordLine> lines;
  std::size_t damaged = 0;
};

}  // namespace

std::size_t ReadRecordLines(std::FILE* file, const std::function<void(RecordLine&&)>& take) {
  std::size_t damaged = 0;
  std::string text;
  bool too_long = false;
  const auto end_line = [&] {
    if (too_long) {
      ++damaged;
    } else if (!text.empty() && text != "\r") {
      if (auto line = ReadLine(text)) {
        take(std::move(line).value());
      } else {
        ++damaged;
      }
    }
    text.clear();
    too_long = false;
  };
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        end_line();
      } else if (!too_long) {
        text += buffer[i];
        if (text.size() > kMostLineBytes) {
          too_long = true;
          text.clear();
        }
      }
    }
  }
  if (!text.empty() || too_long) ++damaged;  // cut short: no line feed
  if (std::ferror(file)) ++damaged;
  return damaged;
}

namespace {

// Every line of the file, as ReadRecordLines reads it.
FileLines ReadLines(std::FILE* file) {
  FileLines read;
  read.damaged =
      ReadRecordLines(file, [&](RecordLine&& line) { read.lines.push_back(std::move(line)); });
  return read;
}

// The station most lines name; the first named among equals.
std::string Owner(const std::vector<RecordLine>& lines) {
  std::map<std::string, std::size_t> counts;
  std::string owner;
  std::size_t most = 0;
  for (const RecordLine& line : lines) {
    const std::size_t n = ++counts[line.station];
    if (n > most) {
      most = n;
      owner = line.station;
    }
  }
  return owner;
}

// Reads the file at `path` into `gathered`; why not, where it cannot be opened.
Status AddFile(const fs::path& path, Gathered& gathered) {
  GatheredFile file;
  file.path = path.string();
  auto opened = OpenRegularFile(file.path);
  if (!opened) return Error{DescribeOpenFailure(file.path, opened.error())};
  FileLines read = ReadLines(opened->file.get());
  file.station = Owner(read.lines);
  file.damaged = read.damaged;
  file.lines = read.lines.size() + read.damaged;
  const std::size_t index = gathered.files.size();
  for (RecordLine& line : read.lines) {
    if (line.station != file.station) {
      ++file.foreign;
      continue;
    }
    gathered.lines.push_back({std::move(line), index, gathered.lines.size()});
  }
  gathered.files.push_back(std::move(file));
  return Status::Ok();
}

}  // namespace

Result<Gathered> Gather(const std::vector<std::string>& paths) {
  Gathered gathered;
  for (const std::string& named : paths) {
    std::error_code error;
    const fs::path path(named);
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
      std::vector<fs::path> files;
      // Links are not followed: one in a gathered folder may lead anywhere.
      for (auto it = fs::recursive_directory_iterator(path, error);
           !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status entry = it->symlink_status(error);
        if (it->path().extension() != ".jsonl") continue;
        if (fs::is_regular_file(entry)) {
          files.push_back(it->path());
        } else {
          gathered.unread.push_back(it->path().string());
        }
      }
      if (error) return Error{"Cannot read the folder " + named + ": " + error.message()};
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        if (!AddFile(file, gathered)) gathered.unread.push_back(file.string());
      }
    } else if (fs::exists(status) || fs::is_symlink(status)) {
      // A file named on the command line is the caller's own choice: read where it leads, as
      // long as that is a regular file.
      if (Status added = AddFile(path, gathered); !added) return added.error();
    } else {
      return Error{"Cannot read " + named + ": no such file or folder"};
    }
  }
  return gathered;
}

}  // namespace quorvane::records
