// The record of the outside world: every request the game makes of a local service and every
// answer it gets, one JSON object a line in services.jsonl, flushed per line so that a killed run
// keeps all it did. Nothing secret goes in: callers hash identifiers before they hand them over.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/output_file.h"

namespace wf {

inline constexpr const char* kServiceJournalFile = "services.jsonl";

class ServiceJournal {
 public:
  // An empty path journals nothing (tests that only need the answers). The file is made with
  // the first line, so a run that asks nothing of the world leaves nothing behind.
  explicit ServiceJournal(std::filesystem::path file) : path_(std::move(file)) {}

  // Appends {"frame": F, "service": S, "call": C, ...fields}.
  void record(std::string_view service, std::string_view call,
              nlohmann::json fields = nlohmann::json::object());
  // Lines written so far in this run.
  std::size_t lines() const { return lines_; }

 private:
  std::filesystem::path path_;
  OutputFile file_;
  bool opened_ = false;
  bool reported_ = false;
  std::size_t lines_ = 0;
};

// A short, stable, one-way digest of an identifier for the journal and the log.
std::string hashForJournal(std::string_view secret);

}  // namespace wf
