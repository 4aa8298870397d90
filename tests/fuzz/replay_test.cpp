// Replays the inputs that once broke a reader (regressions/<target>/) and the
// seed corpora (corpus/<target>/) through every fuzz entry of targets.def, so
// that the ordinary build checks them without clang or libFuzzer.
#include "tests/fuzz/entries.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pladeno::fuzz::kTargets;
using pladeno::fuzz::Target;

fs::path fuzzDir()
{
    const char* source = std::getenv("PLADENO_SOURCE_DIR");
    return source ? fs::path(source) / "tests" / "fuzz" : fs::path();
}

// The files of one kind of input for one target, sorted, so that every run
// replays them in the same order.
std::vector<fs::path> filesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& item : fs::directory_iterator(dir))
            if (item.is_regular_file())
                files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every folder of kept inputs belongs to a target, so none is left unreplayed
// by a misspelt or renamed target.
TEST(FuzzInputs, EveryFolderNamesATarget)
{
    ASSERT_FALSE(fuzzDir().empty());
    for (const char* kind : {"regressions", "corpus"}) {
        if (!fs::is_directory(fuzzDir() / kind))
            continue;
        for (const auto& item : fs::directory_iterator(fuzzDir() / kind)) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(std::any_of(std::begin(kTargets), std::end(kTargets),
                                    [&](const Target& t) { return t.name == name; }))
                << kind << "/" << name;
        }
    }
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputRunsThrough)
{
    av_log_set_level(AV_LOG_QUIET);
    ASSERT_FALSE(fuzzDir().empty());
    std::vector<fs::path> files = filesIn(fuzzDir() / "corpus" / GetParam().name);
    // Every target starts from seeds; without them it would replay nothing.
    EXPECT_FALSE(files.empty());
    const std::vector<fs::path> regressions = filesIn(fuzzDir() / "regressions" / GetParam().name);
    files.insert(files.begin(), regressions.begin(), regressions.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

} // namespace
