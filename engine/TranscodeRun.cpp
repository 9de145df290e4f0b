#include "TranscodeRun.h"

namespace engine {

int RunTranscode(AVFormatContext*, AVFormatContext*)
{
    return 0;
}

} // namespace engine
