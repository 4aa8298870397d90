// libFuzzer target for the annotation file reader and colour text: any bytes
// must read without a crash or a hang, and the settings must hold what the
// reader promises (file order, at most one failure, and that one last).
// Build with -DPLADENO_FUZZ=ON and clang; seed it with samples/*.rtf.
#include "demo/annotationfile.h"
#include "demo/colortext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pladeno::AnnotationFile file = pladeno::readAnnotationFile(std::string(bytes));
    if (file.bytes != bytes)
        std::abort();
    int lastLine = 1;
    for (std::size_t i = 0; i < file.settings.size(); ++i) {
        const pladeno::AnnotationSetting& setting = file.settings[i];
        if (setting.line < lastLine || (setting.error && i + 1 != file.settings.size()))
            std::abort();
        lastLine = setting.line;
    }
    const bool failed = !file.settings.empty() && file.settings.back().error;
    if ((file.failure() != nullptr) != failed)
        std::abort();
    (void)pladeno::tryParseColorText(bytes.substr(0, 64));
    return 0;
}
