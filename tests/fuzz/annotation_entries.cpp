// Fuzz entries for the annotation files: the player's reader, whose settings
// must hold what it promises, and the editor's round trip, which must read
// back what it saved.
#include "tests/fuzz/entries.h"

#include "base/errors.h"
#include "demo/annotationfile.h"
#include "demo/colortext.h"
#include "edit/annotationedit.h"
#include "rtf/rtfreader.h"

#include <QTextDocument>

#include <string>
#include <vector>

namespace pladeno::fuzz {

namespace {

std::vector<AnnotationSetting> withoutLines(std::vector<AnnotationSetting> settings)
{
    for (AnnotationSetting& s : settings)
        s.line = 0;
    return settings;
}

} // namespace

// The settings come in file order, with at most one failure, and that one
// last; the file keeps the bytes it was read from.
int AnnotationFile(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pladeno::AnnotationFile file = readAnnotationFile(std::string(bytes));
    FUZZ_CHECK(file.bytes == bytes);
    int lastLine = 1;
    for (std::size_t i = 0; i < file.settings.size(); ++i) {
        const AnnotationSetting& setting = file.settings[i];
        FUZZ_CHECK(setting.line >= lastLine);
        FUZZ_CHECK(!setting.error || i + 1 == file.settings.size());
        lastLine = setting.line;
    }
    const bool failed = !file.settings.empty() && file.settings.back().error;
    FUZZ_CHECK((file.failure() != nullptr) == failed);
    (void)tryParseColorText(bytes.substr(0, 64));
    return 0;
}

// Any file the player can read, opened and saved by the editor, reads back
// with the same settings, and saved again reads the same (settings and
// words). Byte for byte the same is asked only of real files, in the editor's
// tests: here a garbage font name may come out a little tidier the second
// time.
int Resave(const std::uint8_t* data, std::size_t size)
{
    if (size > 20'000)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t groupEnd = edit::rtfGroupEnd(bytes);
    FUZZ_CHECK(groupEnd <= size || groupEnd == std::string::npos);
    std::string saved;
    try {
        saved = edit::saveAnnotation(edit::openAnnotation(bytes));
    } catch (const Error&) {
        return 0;  // a file the player stops on, or a block the writer refuses
    }
    FUZZ_CHECK(withoutLines(readAnnotationFile(saved).settings) == withoutLines(readAnnotationFile(bytes).settings));
    const std::string again = edit::saveAnnotation(edit::openAnnotation(saved));
    FUZZ_CHECK(withoutLines(readAnnotationFile(again).settings) == withoutLines(readAnnotationFile(saved).settings));
    const auto first = readRtf(saved);
    const auto second = readRtf(again);
    FUZZ_CHECK(first && second);
    FUZZ_CHECK(first->toPlainText() == second->toPlainText());
    return 0;
}

} // namespace pladeno::fuzz
