// FFmpeg's text for one of its error codes, for the messages of the programs
// that write video through its libraries.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace pladeno {

inline std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace pladeno
