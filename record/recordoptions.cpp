/*
 * Holds the codec list, built on the first call and shared afterwards.
 */
#include "record/recordoptions.h"

namespace pladeno {

const std::vector<std::string>& recordCodecs()
{
    static const std::vector<std::string> codecs{"zmbv", "msvideo1", "rawvideo"};
    return codecs;
}

} // namespace pladeno
