// Fuzz entries for the annotation files: the player's reader, whose settings
// must hold what it promises, and the editor's round trip, which must read
// back what it saved, also over a whole folder whose names and links come
// from the input.
#include "tests/fuzz/entries.h"

#include "base/errors.h"
#include "demo/annotationfile.h"
#include "demo/colortext.h"
#include "base/files.h"
#include "demo/demofolder.h"
#include "edit/annotationedit.h"
#include "edit/resave.h"
#include "rtf/rtfreader.h"

#include <QTextDocument>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace pladeno::fuzz {

namespace {

std::vector<AnnotationSetting> withoutLines(std::vector<AnnotationSetting> settings)
{
    for (AnnotationSetting& s : settings)
        s.line = 0;
    return settings;
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --resave over a small folder: the input as 1.rtf, and beside it a second
// entry whose kind (a link out, a link inside, a dangling link, a folder)
// and name come from the input's first bytes. Whatever happens, the file
// outside the folder stays as it was, nothing is written under a name that
// is no annotation file, and no temporary file stays.
void resaveFolderOf(const std::string& bytes)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/pladeno-fuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    const fs::path root = fs::canonical(pattern);
    const fs::path demo = root / "demo";
    std::error_code error;
    fs::create_directories(demo / "parts", error);
    const std::string victim = "outside the folder";
    std::ofstream(root / "victim.txt", std::ios::binary) << victim;
    std::ofstream(demo / "1.rtf", std::ios::binary) << bytes;
    std::ofstream(demo / "parts" / "inside.rtf", std::ios::binary) << bytes;
    const unsigned kind = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 5;
    // A name from the input: often an annotation name, sometimes a near miss.
    std::string name;
    for (std::size_t i = 1; i < bytes.size() && i < 6; ++i)
        name += static_cast<char>('0' + static_cast<unsigned char>(bytes[i]) % 12);  // digits, ':' and ';'
    name = (name.empty() ? "2" : name) + ".rtf";
    switch (kind) {
    case 0:
        fs::create_symlink("../victim.txt", demo / name, error);
        break;
    case 1:
        fs::create_symlink(root / "victim.txt", demo / name, error);
        break;
    case 2:
        fs::create_symlink("parts/inside.rtf", demo / name, error);
        break;
    case 3:
        fs::create_symlink("parts/gone.rtf", demo / name, error);
        break;
    default:
        fs::create_directory(demo / name, error);
        break;
    }
    const edit::ResaveResult result = edit::resaveFolder(demo.string());
    FUZZ_CHECK(readAll(root / "victim.txt") == victim);
    if (kind <= 1 && isAnnotationFileName(name) && fs::is_symlink(demo / name))
        FUZZ_CHECK(!result.error.empty() && result.written.empty());
    for (const std::string& written : result.written)
        FUZZ_CHECK(isAnnotationFileName(fs::path(written).filename().string()));
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        FUZZ_CHECK(!isTemporaryFileName(entry.path().filename().string()));
    fs::remove_all(root, error);
}

} // namespace

// The settings come in file order, with at most one failure, and that one
// last; the file keeps the bytes it was read from.
int fuzzAnnotationFile(const std::uint8_t* data, std::size_t size)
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
int fuzzResave(const std::uint8_t* data, std::size_t size)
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
    if (size <= 2'000)
        resaveFolderOf(bytes);
    return 0;
}

} // namespace pladeno::fuzz
