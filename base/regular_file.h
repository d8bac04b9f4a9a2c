// Opening a file that must be a regular file, and saying in words why a path is not one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"

namespace quorvane {

// What kind of thing a path names when it is not a file that can be read.
enum class FileProblem {
  kNone,
  kMissing,     // nothing at the path
  kOpenFailed,  // it exists but could not be opened (access rights, too many links, ...)
  kDirectory,
  kFifo,
  kDevice,  // a character or block device
  kOther,   // a socket or anything else that is not a regular file
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An input file opened for reading, known to be a regular file.
struct OpenedFile {
  FilePtr file;
  unsigned long long size = 0;
};

// A failed open: the kind of problem and the system's words for its cause.
struct OpenFailure {
  FileProblem problem = FileProblem::kOpenFailed;
  std::string cause;  // strerror of the failing call, or what the path names
};

// Opens `path` for reading without blocking (a FIFO or a device never stalls the open) and
// takes it only when it is a regular file. On Windows the file is opened without sharing:
// while another program holds it open, it is not read.
Result<OpenedFile, OpenFailure> OpenRegularFile(const std::string& path);

// "/x is a directory, not a file", "/x: No such file or directory", ... for tools' messages.
std::string DescribeOpenFailure(const std::string& path, const OpenFailure& failure);

// The system's words for an error number.
std::string SystemText(int error);

}  // namespace quorvane
