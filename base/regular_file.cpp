/*
 * Opens a path first and judges it afterwards: the type is read from the open descriptor, so the
 * file that was checked is the one that gets read, even if the path is changed meanwhile. A failed
 * system call goes through FailureOfErrno, while an unsuitable type comes from ProblemOfMode and
 * carries no cause. DescribeOpenFailure turns either into a message.
 */
#include "base/regular_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace quorvane {
namespace {

FileProblem ProblemOfMode(unsigned mode) {
#ifdef _WIN32
  if ((mode & _S_IFMT) == _S_IFREG) return FileProblem::kNone;
  if ((mode & _S_IFMT) == _S_IFDIR) return FileProblem::kDirectory;
  if ((mode & _S_IFMT) == _S_IFCHR) return FileProblem::kDevice;
  return FileProblem::kOther;
#else
  if (S_ISREG(mode)) return FileProblem::kNone;
  if (S_ISDIR(mode)) return FileProblem::kDirectory;
  if (S_ISFIFO(mode)) return FileProblem::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileProblem::kDevice;
  return FileProblem::kOther;
#endif
}

OpenFailure FailureOfErrno(int error) {
  OpenFailure failure;
  // ENOTDIR means that a parent in the path is a file, as in "list.txt/x", so nothing can exist
  // there.
  failure.problem = error == ENOENT || error == ENOTDIR ? FileProblem::kMissing
                    : error == EISDIR                   ? FileProblem::kDirectory
                                                        : FileProblem::kOpenFailed;
  failure.cause = SystemText(error);
  return failure;
}

}  // namespace

std::string SystemText(int error) {
  // Returns a string of its own, where strerror may hand out a shared buffer.
  return std::generic_category().message(error);
}

Result<OpenedFile, OpenFailure> OpenRegularFile(const std::string& path) {
#ifdef _WIN32
  int fd = -1;
  // Nobody writes it while it is read; others may read it meanwhile (a station and a check of
  // the same list).
  if (_sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYWR, 0) != 0) {
    // Saved at once, since _stat64 below may overwrite errno.
    const int error = errno;
    // Windows refuses to open a folder as a file; say what the path names.
    std::string bare = path;
    while (bare.size() > 3 && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
    // Trailing separators can make _stat64 fail, hence the trimming: "C:\lists\" becomes
    // "C:\lists", while "C:\" keeps its three characters.
    struct _stat64 info {};
    if (_stat64(bare.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
      return OpenFailure{FileProblem::kDirectory, {}};
    }
    return FailureOfErrno(error);
  }
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0) {
    const int error = errno;
    _close(fd);
    return FailureOfErrno(error);
  }
  const FileProblem problem = ProblemOfMode(info.st_mode);
  if (problem != FileProblem::kNone) {
    _close(fd);
    return OpenFailure{problem, {}};
  }
  FilePtr file(_fdopen(fd, "rb"));
#else
  // O_NOCTTY keeps a terminal at this path from becoming the controlling one, and O_CLOEXEC keeps
  // the descriptor out of programs started later.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FailureOfErrno(errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return FailureOfErrno(error);
  }
  const FileProblem problem = ProblemOfMode(info.st_mode);
  if (problem != FileProblem::kNone) {
    close(fd);
    return OpenFailure{problem, {}};
  }
  // A regular file never blocks; reads go on in the ordinary way.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FilePtr file(fdopen(fd, "rb"));
#endif
  // The stream owns the descriptor only once it exists; until then it must be closed by hand,
  // after errno is saved.
  if (!file) {
    const int error = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    return FailureOfErrno(error);
  }
  // The size is the one at the time of the check; later growth is not counted.
  return OpenedFile{std::move(file), static_cast<unsigned long long>(info.st_size)};
}

std::string DescribeOpenFailure(const std::string& path, const OpenFailure& failure) {
  switch (failure.problem) {
    case FileProblem::kDirectory:
      return path + " is a folder, not a file";
    case FileProblem::kFifo:
      return path + " is a pipe (FIFO), not a file; save what it carries to a file first";
    case FileProblem::kDevice:
      return path + " is a device, not a file";
    case FileProblem::kOther:
      return path + " is not a regular file";
    case FileProblem::kNone:
    case FileProblem::kMissing:
    case FileProblem::kOpenFailed:
      break;
  }
  // Reached for failed calls, where the cause holds the system's words.
  return "Cannot open " + path + ": " + failure.cause;
}

}  // namespace quorvane
