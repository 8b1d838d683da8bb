/*
 * Loads JSON in two guarded steps: the file is read into a string under a byte limit, then its
 * bracket depth is measured before the parser sees it. The second step runs only if the first
 * succeeded. Failures come back as false with a message, and the parser's exceptions are turned
 * into the same form.
 */
#include "engine/content/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf {
namespace {

// Closes the descriptor on every return path, the early refusals included.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Has to be called straight after the failing call, before another library call can overwrite
// errno.
std::string systemError() {
  return std::strerror(errno);
}

}  // namespace

bool readFileLimited(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                     std::string& error) {
  // Non-blocking, so a pipe with no writer is seen for what it is instead of waited on.
  Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) {
    error = "cannot read the file (" + systemError() + ")";
    return false;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the type and size checked belong to the very file
  // that is read.
  if (::fstat(f.fd, &st) != 0) {
    error = "cannot read the file (" + systemError() + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  // Whole megabytes for the message; a limit under 1 MB shifts down to 0 and is then given in
  // bytes, so 1000 reads "1000 bytes".
  const std::size_t limitMb = maxBytes >> 20;
  auto tooLarge = [&] {
    error = "larger than " +
            (limitMb ? std::to_string(limitMb) + " MB" : std::to_string(maxBytes) + " bytes");
    return false;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  out.clear();
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before it delivered data, so it is tried again.
      if (errno == EINTR) continue;
      error = "cannot read the file (" + systemError() + ")";
      return false;
    }
    // The file may grow while it is read: the limit holds for what is read, not what was seen.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool parseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels (at byte " +
                std::to_string(i + 1) + ")";
        return false;
      }
    } else if (c == ']' || c == '}') {
      // Surplus closers only take the count below zero here; the parser is what refuses them.
      --depth;
    }
  }
  try {
    out = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("not valid JSON (") + e.what() + ")";
    return false;
  }
  return true;
}

bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error) {
  std::string text;
  return readFileLimited(file, kMaxJsonFileBytes, text, error) &&
         parseJsonLimited(text, out, error);
}

}  // namespace wf
