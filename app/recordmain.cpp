// pladeno-record: records the X screen, the pointer and the keys into a demo
// folder that pladeno plays, or imports a video as a folder's 1.avi.
#include "base/errors.h"
#include "record/recorder.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using pladeno::RecordOptions;
    const RecordOptions options = pladeno::readRecordOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case RecordOptions::Action::Help:
        std::fputs(pladeno::recordUsageText().c_str(), stdout);
        return 0;
    case RecordOptions::Action::Version:
        std::printf("pladeno-record %s\n", PLADENO_VERSION);
        return 0;
    case RecordOptions::Action::Wrong:
        std::fprintf(stderr, "pladeno-record: %s\nTry 'pladeno-record --help' for more information.\n",
                     options.problem.c_str());
        return 2;
    case RecordOptions::Action::Record:
    case RecordOptions::Action::Import:
        break;
    }
    try {
        if (options.action == RecordOptions::Action::Import)
            pladeno::importVideo(options);
        else
            pladeno::recordScreen(options);
    } catch (const pladeno::Error& error) {
        std::fprintf(stderr, "pladeno-record: %s\n", error.what());
        return 1;
    }
    return 0;
}
