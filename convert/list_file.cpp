// Opening the barcode list and the tests made on the file itself.
#include <cstdio>
#include <memory>
#include <string>

#include "convert/barcode_list.h"
#include "convert/messages.h"

#ifdef _WIN32
#include <share.h>
#else
#include <sys/stat.h>
#endif

namespace quorvane {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenWithoutSharing(const std::string& path) {
#ifdef _WIN32
  // While another program holds the list open, it is not read.
  return File(_fsopen(path.c_str(), "rb", _SH_DENYRW));
#else
  File file(std::fopen(path.c_str(), "rb"));
  struct stat info {};
  if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) file.reset();
  return file;
#endif
}

// The file's length in bytes, or -1 when it cannot be told.
long long FileLength(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  const long long length = _ftelli64(file);
  if (_fseeki64(file, 0, SEEK_SET) != 0) return -1;
#else
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  const long long length = ftello(file);
  if (fseeko(file, 0, SEEK_SET) != 0) return -1;
#endif
  return length;
}

}  // namespace

std::optional<BarcodeList> ReadBarcodeList(const std::string& path,
                                           const std::atomic<bool>& require_13_digits,
                                           Operator& op) {
  const File file = OpenWithoutSharing(path);
  if (!file) {
    op.AppendLog(messages::kNoFile);
    return std::nullopt;
  }
  const long long length = FileLength(file.get());
  if (length < 0) {
    op.AppendLog(messages::kNoFile);
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(length) > MaxListFileSize) {
    op.AppendLog(messages::kFileTooLarge);
    return std::nullopt;
  }
  op.AppendLog(messages::SizeIs(length));

  // The whole list fits in memory; what is read is bounded by the limit even if the file grows.
  const auto size = static_cast<std::size_t>(length);
  const std::unique_ptr<char[]> text(new char[size + 1]);
  const std::size_t read = std::fread(text.get(), 1, size, file.get());
  if (std::ferror(file.get()) || read != size) {
    op.AppendLog(messages::kReadError);
    return std::nullopt;
  }
  return ParseBarcodeList(std::string_view(text.get(), size), require_13_digits, op);
}

}  // namespace quorvane
