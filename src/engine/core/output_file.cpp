/*
 * Gathers text in memory and passes it to a POSIX descriptor in large pieces. The first failure
 * stays in error_ and turns later writes and flushes away until open() clears it.
 */
#include "engine/core/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf {

// A failure in this last flush reaches nobody, so callers that need the result call close()
// themselves.
OutputFile::~OutputFile() {
  close();
}

bool OutputFile::fail(const char* what) {
  if (error_.empty())
    error_ = std::string(what) + " " + file_.string() + ": " + std::strerror(errno);
  return false;
}

bool OutputFile::open(const std::filesystem::path& file, bool append) {
  close();
  file_ = file;
  error_.clear();
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  return fd_ >= 0 || fail("cannot open");
}

bool OutputFile::write(std::string_view text) {
  if (fd_ < 0 || failed()) return false;
  buffer_.append(text);
  return buffer_.size() < kBufferBytes || flush();
}

bool OutputFile::flush() {
  if (fd_ < 0 || failed()) return false;
  std::size_t done = 0;
  // The system may accept only part of the buffer, so the loop continues from `done`.
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, and fail() needs one for its text.
      if (n == 0) errno = EIO;
      buffer_.clear();
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed();
  flush();
  if (::close(fd_) != 0) fail("cannot write");
  fd_ = -1;
  return !failed();
}

}  // namespace wf
