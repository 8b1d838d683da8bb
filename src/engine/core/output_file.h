// A file the game writes its reports into (log, profile, dump). A failed write (a full disk, a
// closed pipe) is remembered with its reason, so the caller can say so once and end with an error
// instead of losing the output silently.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wf {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates the file (or appends to it); false with error() set.
  bool open(const std::filesystem::path& file, bool append);
  bool isOpen() const { return fd_ >= 0; }

  // Buffered; the buffer goes out when it passes `kBufferBytes`, on flush() and on close().
  // After a failure, writes are dropped and return false.
  bool write(std::string_view text);
  bool flush();
  // Flushes and closes; false when any write since open failed.
  bool close();

  bool failed() const { return !error_.empty(); }
  // The first failure: "cannot write <file>: <reason>".
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kBufferBytes = 1 << 16;
  bool fail(const char* what);

  std::filesystem::path file_;
  std::string buffer_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace wf
