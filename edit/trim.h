// Cutting dead time out of a recording and holding a frame longer: which
// frame of the original each frame of the result shows, and the demo
// folder rewritten to match (the video re-encoded in its own codec, the
// frame script's lines and the annotation files renumbered), written beside
// the folder's files and swapped in only once whole.
#pragma once

#include "demo/demofolder.h"
#include "video/video.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::edit {

class TrimPlan {
public:
    // The frames `first` to `last` (both included, clamped to the video)
    // taken out of a video of `frames` frames.
    static TrimPlan cut(std::int32_t frames, std::int32_t first, std::int32_t last);
    // Frame `frame` shown `extra` more times.
    static TrimPlan hold(std::int32_t frames, std::int32_t frame, std::int32_t extra);

    // For each frame of the result, the original frame it shows.
    const std::vector<std::int32_t>& sources() const { return sources_; }
    std::int32_t originalFrames() const { return original_; }
    std::int32_t frames() const { return static_cast<std::int32_t>(sources_.size()); }
    // Where an original frame's annotation goes: the first frame of the
    // result that shows it, or none when the frame is cut. Frames past the
    // video's end move by as many frames as the video lost or gained.
    std::optional<std::int32_t> frameOf(std::int32_t original) const;
    // True when the result's frame `frame` repeats the frame before it.
    bool repeats(std::int32_t frame) const
    {
        return frame > 0 && frame < frames() && sources_[frame] == sources_[frame - 1];
    }

private:
    std::int32_t original_ = 0;
    std::vector<std::int32_t> sources_;
};

// The AVI writer's codec that re-encodes a video whose stream header names
// `handler` (fccHandler): ZMBV, Microsoft Video 1 or raw frames; ZMBV for
// any other, which the recorder writes.
std::string trimCodec(std::uint32_t handler);

// Told how many of the result's frames are written.
using TrimProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// The folder's demo files as they are after the plan, written into
// `target` (an empty folder): the video, the frame script (its lines
// before the first frame's line kept, a repeated frame's line without its
// key, so a key step is not asked twice) and the annotation files under
// their new frames. Annotations of cut frames are left out. Throws Error
// naming the file when one cannot be read or written.
void writeTrimmed(const DemoFolder& folder, const TrimPlan& plan, const std::string& target, VideoOpener& opener,
                  const TrimProgress& progress = {});

// Moves the folder's demo files (video, frame script, annotation files)
// into `aside` (an empty folder) and those in `incoming` into the folder,
// by renaming, so the folder holds the old set or the new one whole.
// Throws Error naming the file that could not be moved.
void swapDemoFiles(const std::string& folder, const std::string& incoming, const std::string& aside);

} // namespace pladeno::edit
