#include "edit/resave.h"

#include "demo/annotationfile.h"
#include "demo/demofolder.h"
#include "edit/annotationedit.h"
#include "base/files.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace pladeno::edit {

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size()))
                                                   != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw Error(file.errorString().toStdString());
}

} // namespace

ResaveResult resaveFolder(const std::string& folder)
{
    ResaveResult result;
    std::vector<std::pair<std::int32_t, std::string>> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (const auto frame = annotationFrameOf(entry.path().filename().string()))
            paths.emplace_back(*frame, entry.path().string());
    }
    if (error) {
        result.error = folder + ": " + error.message();
        return result;
    }
    std::sort(paths.begin(), paths.end());

    std::vector<std::string> contents;
    for (const auto& [frame, path] : paths) {
        try {
            contents.push_back(saveAnnotation(openAnnotation(readFileBytes(path, kMaxAnnotationBytes))));
        } catch (const UnreadableAnnotation& unreadable) {
            result.error = path + ":" + std::to_string(unreadable.line()) + ": " + unreadable.what();
            return result;
        } catch (const Error& failure) {
            result.error = path + ": " + failure.what();
            return result;
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        try {
            writeFile(paths[i].second, contents[i]);
        } catch (const Error& failure) {
            result.error = paths[i].second + ": " + failure.what();
            return result;
        }
        result.written.push_back(paths[i].second);
    }
    return result;
}

} // namespace pladeno::edit
