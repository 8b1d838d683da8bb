// Helpers shared by the preference store tests: a scratch data directory and a report collector.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/sqlite_pref_store.h"

namespace wf::test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own data directory, removed afterwards.
class PrefsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wf-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dir_ = root_ / "data";
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
      if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, ec);
    }
    fs::remove_all(root_, ec);
  }

  // Opens the store in the data directory, collecting its report lines in reports_.
  std::unique_ptr<SqlitePrefStore> open() {
    return SqlitePrefStore::open(dir_,
                                 [this](const std::string& line) { reports_.push_back(line); });
  }

  fs::path root_, dir_;
  std::vector<std::string> reports_;
};

}  // namespace wf::test
