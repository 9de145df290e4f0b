// Runs conversion jobs in a process of their own, one after the other:
//   job_runner LOGFILE(host path) INPUT OUTPUT CODEC WIDTH HEIGHT FPS VIDEOBITS AUDIOBITS [INPUT OUTPUT ...]
// Before each job it writes to LOGFILE the values the input will be opened
// with; then every progress value and the completion message. Fatal failures
// end the process with a message box and exit code 1.
#include "job_harness.h"

#include "EngineState.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    FILE* log = fopen(argv[1], "w");
    if (!log)
        return 2;
    setvbuf(log, nullptr, _IONBF, 0);
    int jobs = 0;
    for (int i = 2; i + 7 < argc; i += 8, ++jobs) {
        engine::InputFormatParameters p = engine::JobInputFormatParameters();
        fprintf(log, "params timebase=%d/%d size=%dx%d pixfmt=%d rate=%d channels=%d vcodec=%d acodec=%d\n",
               p.timeBase.num, p.timeBase.den, p.width, p.height, p.pixelFormat, p.sampleRate, p.channels,
               p.videoCodecId, p.audioCodecId);
        JobRequest r;
        r.inputPath = argv[i];
        r.outputPath = argv[i + 1];
        r.videoCodec = atoi(argv[i + 2]);
        r.width = atoi(argv[i + 3]);
        r.height = atoi(argv[i + 4]);
        r.frameRate = atof(argv[i + 5]);
        r.videoBitRate = atof(argv[i + 6]);
        r.audioBitRate = atof(argv[i + 7]);
        JobOutcome o = RunJob(r);
        fprintf(log, "progress");
        for (int v : o.progress)
            fprintf(log, " %d", v);
        fprintf(log, "\ndone %d\n", o.doneMessages);
    }
    fclose(log);
    return jobs > 0 ? 0 : 2;
}
