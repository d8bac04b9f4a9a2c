// The records of many stations, gathered by a deployment engine into files and folders (a
// folder per station): read line by line with a bound on every line, never through a link.
// Gathered files are outside input: a line cut short, damaged or too long is damage and is
// told, and a line naming another station than the rest of its file is foreign and kept apart.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/record_line.h"

namespace quorvane::records {

struct GatheredLine {
  RecordLine line;
  std::size_t file = 0;   // index into Gathered::files
  std::size_t order = 0;  // its place among all lines read, for lines without a sequence
};

struct GatheredFile {
  std::string path;
  std::string station;  // the station most of its lines name; empty where none could be read
  std::size_t lines = 0;
  std::size_t damaged = 0;  // lines cut short, damaged or too long
  std::size_t foreign = 0;  // lines naming another station, not counted
};

struct Gathered {
  std::vector<GatheredLine> lines;  // the station's own lines of every file
  std::vector<GatheredFile> files;
  std::vector<std::string> unread;  // links and other entries that are not files, not read
};

// Reads the record lines of `file` from where it stands to its end, each up to kMostLineBytes,
// handing each line that is a record to `take`; one longer, one that is no record line and a
// last one without its line feed (cut short) are damage. The number of damaged lines.
std::size_t ReadRecordLines(std::FILE* file, const std::function<void(RecordLine&&)>& take);

// Reads the record files at `paths`: files, or folders read through for their .jsonl files.
// Refused only where a path named cannot be read at all.
Result<Gathered> Gather(const std::vector<std::string>& paths);

}  // namespace quorvane::records
