// Assets read from disk once per run: every request for a file gets the first load's result, or
// its error (which always names the file), so checking content at start and using it later cost
// one read.
#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace wf {

template <class T>
class FileCache {
 public:
  // `load(file)` returns a T or throws; null with `error` set when it threw.
  template <class Load>
  std::shared_ptr<const T> get(const std::filesystem::path& file, Load&& load, std::string* error) {
    auto it = entries_.find(file.string());
    if (it == entries_.end()) {
      Entry entry;
      try {
        entry.value = std::make_shared<const T>(load(file));
      } catch (const std::exception& e) {
        // Loader errors usually name the file; anything else (a stream or JSON failure) gets it.
        entry.error = e.what();
        if (entry.error.find(file.string()) == std::string::npos) {
          entry.error = file.string() + ": " + entry.error;
        }
      }
      it = entries_.emplace(file.string(), std::move(entry)).first;
    }
    if (error) *error = it->second.error;
    return it->second.value;
  }

 private:
  struct Entry {
    std::shared_ptr<const T> value;
    std::string error;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace wf
