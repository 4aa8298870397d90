// Replays the inputs that once broke a reader (regressions/<target>/) and the
// seed corpora (corpus/<target>/) through the fuzz entries, so that the
// ordinary build checks them without clang or libFuzzer.
#include "tests/fuzz/entries.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    pladeno::fuzz::Entry entry;
};

const Target kTargets[] = {
    {"textlines", pladeno::fuzz::TextLines},
    {"colortext", pladeno::fuzz::ColorText},
    {"framescript", pladeno::fuzz::FrameScript},
    {"picture", pladeno::fuzz::Picture},
    {"regions", pladeno::fuzz::Regions},
    {"video", pladeno::fuzz::Video},
    {"msvideo1", pladeno::fuzz::Msvideo1},
    {"zmbv", pladeno::fuzz::Zmbv},
};

std::vector<fs::path> inputsOf(const char* target)
{
    const char* source = std::getenv("PLADENO_SOURCE_DIR");
    std::vector<fs::path> files;
    if (!source)
        return files;
    for (const char* kind : {"regressions", "corpus"}) {
        const fs::path dir = fs::path(source) / "tests" / "fuzz" / kind / target;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& item : fs::directory_iterator(dir))
            if (item.is_regular_file())
                files.push_back(item.path());
    }
    return files;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputRunsThrough)
{
    av_log_set_level(AV_LOG_QUIET);
    const std::vector<fs::path> files = inputsOf(GetParam().name);
    ASSERT_NE(std::getenv("PLADENO_SOURCE_DIR"), nullptr);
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
