// pladeno-record: records the X screen, the pointer and the keys into a demo
// folder that pladeno plays, or imports a video as a folder's 1.avi.
#include "app/recordcommandline.h"
#include "base/errors.h"
#include "record/recorder.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const pladeno::RecordCommandLine line =
        pladeno::readRecordCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = pladeno::answerRequest(pladeno::recordOptions(), line))
        return *status;
    try {
        if (!line.options.importFile.empty())
            pladeno::importVideo(line.options);
        else
            pladeno::recordScreen(line.options);
    } catch (const pladeno::Error& error) {
        std::fprintf(stderr, "pladeno-record: %s\n", error.what());
        return 1;
    }
    return 0;
}
