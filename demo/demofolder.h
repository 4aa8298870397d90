// A demo folder's files by name: the video "1.avi", the frame script "1.dat"
// and the annotation files "N.rtf", each after one prefix, and the one rule
// for which folder entries are annotation files. Every program forms and
// recognises these names here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

inline constexpr std::string_view kVideoFileName = "1.avi";
inline constexpr std::string_view kScriptFileName = "1.dat";

// The demo folder prefix for a folder named without its trailing separator:
// where `prefix` names an existing folder and does not work as a prefix (no
// "1.avi" after it), the separator is added; anything else stays as given.
std::string withFolderSeparator(const std::string& prefix);

// The name of a frame's annotation file: the frame in decimal, then ".rtf".
std::string annotationFileName(std::int32_t frame);

// The frame whose annotation file `name` is, or none.
//
// The player opens frame N's annotation as std::to_string(N) + ".rtf" and
// looks at no other name, so exactly the names it can form count: decimal
// digits without a leading zero ("0" alone is frame 0) whose value fits a
// non-negative 32-bit frame, then ".rtf" in lower case. "012.rtf", "5.RTF",
// "-1.rtf" and "4294967296.rtf" are never opened and name no frame; the
// checker warns about such near misses (misnamedFiles), the editor neither
// lists nor rewrites them, and the recorder guards them all the same
// (namesAnnotationOrNearMiss).
std::optional<std::int32_t> annotationFrameOf(std::string_view name);
bool isAnnotationFileName(std::string_view name);

// The recorder's guard against recording over an author's work: true for an
// annotation file name and for a near miss of one, that is digits (leading
// zeros and any number of them) and ".rtf" in any letter case, nothing
// after ("5.RTF", "012.rtf"). Deliberately broader than isAnnotationFileName:
// a misnamed annotation file is still somebody's annotation.
bool namesAnnotationOrNearMiss(std::string_view name);

// A folder entry that looks like a misnamed demo file, with the name the
// player reads instead.
struct Misnamed {
    std::string name;
    std::string meant;  // empty for an annotation of a number no frame has
};

// The entries among `names` (a folder's entries) that look like misnamed
// demo files for the file-name stem `stem`: the stem in any letter case and
// a number written any way that means it ("050", "+50", "50.0", "0x32"),
// ".avi", ".dat" or ".rtf" in any case, perhaps followed by a second
// extension, yet not the name the player forms. Only number 1 counts for the
// video and the frame script; an annotation's number beyond the last frame
// (2147483647) or below 0 names no file the player reads (meant is empty).
std::vector<Misnamed> misnamedFiles(const std::vector<std::string>& names, const std::string& stem);

// A demo folder as the player names it: a prefix that the file names are
// appended to. The prefix is the folder with its trailing separator
// ("demos/intro/"), or a folder and the start of every file name
// ("demos/intro-": "demos/intro-1.avi"); empty for the current folder. It is
// kept as given, bytes and all.
class DemoFolder {
public:
    explicit DemoFolder(std::string prefix = {}) : prefix_(std::move(prefix)) {}
    // The demo folder that is the folder `folder` itself: a separator is added
    // unless it ends in one (or is empty, the current folder).
    static DemoFolder ofFolder(std::string folder);

    const std::string& prefix() const { return prefix_; }
    std::string video() const;
    std::string script() const;
    std::string annotation(std::int32_t frame) const;

    // The folder the files lie in, with its trailing separator; empty for
    // the current folder.
    std::string folder() const;
    // What every file name begins with: the prefix after its folder.
    std::string stem() const;
    // The frame whose annotation a folder entry is: its name begins with the
    // stem and goes on with an annotation file name.
    std::optional<std::int32_t> annotationFrame(std::string_view entryName) const;

    // A file of the folder, `name` following the prefix ("1.avi",
    // annotationFileName(5)), checked to lie inside the folder once links
    // are followed, as every program checks a demo file before it reads or
    // writes it: a demo folder comes from other people, and a link in it
    // must not make a program show or overwrite a file elsewhere. Links
    // that stay inside the folder are followed.
    struct InsideFile {
        std::string path;     // prefix and name, as the readers open it
        std::string refusal;  // "5.rtf is a link to /x/y, outside the demo folder"; empty when it lies inside
        explicit operator bool() const { return refusal.empty(); }
    };
    InsideFile resolveInside(std::string_view name) const;

private:
    std::string prefix_;
};

} // namespace pladeno
