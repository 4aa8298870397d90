// libFuzzer target for the parameter block scan and colour text: any bytes
// must scan without a crash or a hang, ending normally or with an Error.
// Build with -DPLADENO_FUZZ=ON and clang; seed it with samples/*.rtf.
#include "annotations/colortext.h"
#include "annotations/parameterblock.h"
#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class Discard : public pladeno::BlockApplier {
public:
    void apply(const pladeno::BlockAction& action) override { steps += action.text.size() + 1; }
    std::size_t steps = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Discard applier;
    try {
        pladeno::ScanParameterBlocks(bytes, "/opt/pladeno/", applier);
    } catch (const pladeno::Error&) {
    }
    (void)pladeno::tryParseColorText(bytes.substr(0, 64));
    return 0;
}
