// libFuzzer target for the editor's round trip: any annotation file the
// player can read, opened and saved by the editor, reads back with the same
// settings, and saved again reads the same (settings and words). Build with
// -DPLADENO_FUZZ=ON and clang; seed it with samples/*.rtf.
#include "rtf/rtfreader.h"
#include "demo/annotationfile.h"
#include "edit/annotationedit.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::vector<pladeno::AnnotationSetting> withoutLines(std::vector<pladeno::AnnotationSetting> settings)
{
    for (pladeno::AnnotationSetting& s : settings)
        s.line = 0;
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 20'000)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (pladeno::edit::rtfGroupEnd(bytes) > size && pladeno::edit::rtfGroupEnd(bytes) != std::string::npos)
        std::abort();
    std::string saved;
    try {
        saved = pladeno::edit::saveAnnotation(pladeno::edit::openAnnotation(bytes));
    } catch (const pladeno::Error&) {
        return 0;  // a file the player stops on, or a block the writer refuses
    }
    if (withoutLines(pladeno::readAnnotationFile(saved).settings)
        != withoutLines(pladeno::readAnnotationFile(bytes).settings))
        std::abort();
    // Saved again, it reads the same: the same settings and the same words.
    // (Byte for byte the same is asked only of real files, in the tests: here
    // a garbage font name may come out a little tidier the second time.)
    const std::string again = pladeno::edit::saveAnnotation(pladeno::edit::openAnnotation(saved));
    if (withoutLines(pladeno::readAnnotationFile(again).settings)
        != withoutLines(pladeno::readAnnotationFile(saved).settings))
        std::abort();
    const auto first = pladeno::readRtf(saved);
    const auto second = pladeno::readRtf(again);
    if (!first || !second || first->toPlainText() != second->toPlainText())
        std::abort();
    return 0;
}
