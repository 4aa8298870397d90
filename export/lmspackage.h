// Packages for learning platforms: the web package zipped with the manifest
// a platform imports it by (SCORM 1.2, SCORM 2004 4th edition or cmi5),
// filled from the templates the web player ships in lms/.
#pragma once

#include "export/lesson.h"
#include "export/webpackage.h"
#include "export/zipwriter.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::web {

enum class LmsFormat { Scorm12, Scorm2004, Cmi5 };

// The lesson's `lms` for the format: "scorm12", "scorm2004", "cmi5".
std::string lmsName(LmsFormat format);

// What the author chose about how the lesson is played; unset fields leave
// the lesson as it is.
struct LessonSettings {
    std::optional<std::string> title;
    std::optional<std::string> mode;
    std::vector<std::string> modes;
    std::optional<std::int32_t> tries;
    std::optional<std::int32_t> mastery;
};

void applySettings(Lesson& lesson, const LessonSettings& settings);

// The templates and schema files built into this program, by their path
// under lms/ ("imsmanifest-12.xml", "scorm12/ims_xml.xsd", ...).
std::map<std::string, QByteArray> builtInLmsFiles();

// The package's identifier for SCORM: from the lesson's id, only letters,
// digits, '-', '_' and '.', starting with a letter; the same id gives the
// same identifier.
std::string packageIdentifier(const Lesson& lesson);

// The manifest (imsmanifest.xml or cmi5.xml) from its template, each
// placeholder replaced by its XML-escaped value; `files` are the package's
// paths that {{FILES}} lists. Error when a placeholder stays unfilled.
QByteArray filledManifest(LmsFormat format, const Lesson& lesson, const std::vector<std::string>& files,
                          const QByteArray& manifestTemplate);

// Everything the zip holds, the manifest and schema files first. The
// lesson's `lms` is set to the format; `lmsFiles` as builtInLmsFiles gives.
std::vector<ZipEntry> lmsPackageEntries(const PackageContent& content, LmsFormat format,
                                        const std::map<std::string, QByteArray>& lmsFiles);

// Writes the zip `out`, replacing a file in one step; a folder under that
// name is refused (Error).
void writeLmsPackage(const PackageContent& content, LmsFormat format,
                     const std::map<std::string, QByteArray>& lmsFiles, const std::string& out);

} // namespace pladeno::web
