// Every input the fuzzers found worth keeping (fuzz/corpus/TARGET/) goes through the same entry
// function again: a fault once mended stays mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;

class FuzzCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzCorpus, EveryKeptInputRunsCleanly) {
  const fs::path dir = fs::path(WF_FUZZ_CORPUS) / GetParam();
  // One name picks both the corpus directory and the function. It must be known before any input
  // runs, as a null target cannot be called.
  fuzz::Target target = fuzz::targetNamed(GetParam());
  ASSERT_NE(target, nullptr);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // A directory is listed in no fixed order, so sorting makes each run replay the inputs alike.
  std::sort(files.begin(), files.end());
  // Without this an empty directory would pass without testing anything.
  EXPECT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The length goes along because an input may contain zero bytes.
    target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Reliability, FuzzCorpus,
                         ::testing::Values("content_file", "input_script", "pref_store",
                                           "gltf_model"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace wf::test
