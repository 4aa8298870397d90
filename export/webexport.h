// A demo folder exported as a web package: read through the player's own
// readers and the checker, refused whole when the player would stop on an
// error, the video re-encoded, the messages, arrows and pictures turned into
// the lesson the web player plays.
#pragma once

#include "export/demoreading.h"
#include "export/lesson.h"
#include "export/lmspackage.h"
#include "export/videoencoder.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pladeno::web {

struct ExportRequest {
    std::string demoPrefix;      // the demo folder with its trailing separator
    std::string out;             // the package folder, or the .html file
    bool singleFile = false;
    Size screen{1024, 768};      // where the player's windows are placed
    bool wholeScreen = false;    // the stage is that screen, not only what the lesson shows
    std::string pace = "recorded";
    std::string programFolder;   // pictures are looked for here first
    std::map<std::string, QByteArray> playerFiles; // the web player (builtInPlayerFiles)
    LessonSettings settings;
    // With a format, `out` is a zip for that learning platform, its
    // manifest from `lmsFiles` (builtInLmsFiles).
    std::optional<LmsFormat> lms;
    std::map<std::string, QByteArray> lmsFiles;
    // After each encoded frame, with the total; false stops the export.
    std::function<bool(std::int32_t done, std::int32_t total)> progress;
};

struct ExportResult {
    Lesson lesson;
    std::vector<EncodedRendition> renditions; // sizes as written
    std::vector<Problem> warnings;            // the checker's, then the export's own
    std::string sourceVideo;
    std::int64_t sourceBytes = 0;
};

// The checker found errors: nothing has been written.
class ExportRefused : public std::runtime_error {
public:
    explicit ExportRefused(std::vector<Problem> errors)
        : std::runtime_error("the demo folder has errors"), errors_(std::move(errors))
    {
    }
    const std::vector<Problem>& errors() const { return errors_; }

private:
    std::vector<Problem> errors_;
};

// Exports; throws ExportRefused, or Error with "FILE: message" on a failure
// (then nothing is left under the final name that was not there before).
ExportResult exportWeb(const ExportRequest& request);

// What the lesson needs of a demo beyond the playthrough.
struct LessonSource {
    std::string title;
    Size video;            // the picture's size as the reader gives it
    Size encoded;          // the renditions' size
    VideoTiming timing;
    std::int64_t periodMs = 0;
    Size screen;
    bool wholeScreen = false; // the stage is the screen; else what the visits show around the video
    std::string pace;
    std::vector<std::optional<Point>> pointer;
    // The bytes of an annotation file by its path; empty when unreadable.
    std::function<std::string(const std::string& path)> annotationBytes;
    // A picture file's content by the name an annotation gives; null when
    // there is none.
    std::function<QImage(const std::string& name)> picture;
};

// The lesson of a checked folder; the PNGs of its arrows and pictures go
// into `media` under the package paths the lesson names.
Lesson lessonFromVisits(const std::vector<FrameVisit>& visits, const LessonSource& source,
                        std::map<std::string, QByteArray>& media);

// The snippet that shows the package on another page.
std::string iframeSnippet(const Lesson& lesson, const std::string& src);

} // namespace pladeno::web
