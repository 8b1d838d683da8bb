/*
 * Writes each record as one JSON line and flushes it at once, opening the file on the first
 * record. Trouble with the file is not reported to the caller: it is logged once and the game goes
 * on.
 */
#include "engine/services/service_journal.h"

#include <cstdint>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace wf {

void ServiceJournal::record(std::string_view service, std::string_view call,
                            nlohmann::json fields) {
  nlohmann::json line = nlohmann::json::object();
  line["frame"] = time().frameCount;
  line["service"] = service;
  line["call"] = call;
  // Fields go in after the three fixed keys, so one named "frame", "service" or "call" would
  // replace it.
  for (auto& [key, value] : fields.items())
    line[key] = std::move(value);
  ++lines_;
  if (!opened_ && !path_.empty()) {
    // Set before the attempt, so a file that cannot be opened is tried once and not at each
    // record.
    opened_ = true;
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (!file_.open(path_, true)) {
      reported_ = true;
      log::error("services: " + file_.error() + "; nothing is journaled");
    }
  }
  if (!file_.isOpen()) return;
  if ((!file_.write(line.dump() + '\n') || !file_.flush()) && !reported_) {
    reported_ = true;
    log::error("services: " + file_.error() + "; the journal stops here");
  }
}

std::string hashForJournal(std::string_view secret) {
  // FNV-1a, 64 bits: enough to tell players apart in a journal, nothing to read the id back from.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : secret) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace wf
