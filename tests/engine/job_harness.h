// Runs conversion jobs the way the converter does: the settings record, a
// worker thread at ConversionThreadMain, and a window on the calling thread
// that receives the progress and completion messages.
#pragma once
#include <string>
#include <vector>

struct JobOutcome {
    std::vector<int> progress; // wParam of every WM_CONVERT_PROGRESS, in order
    int doneMessages = 0;      // WM_CONVERT_DONE received
    unsigned threadExitCode = 0;
};

struct JobRequest {
    std::string inputPath;  // Windows or Linux-style path as the engine gets it
    std::string outputPath;
    int videoCodec = 13;
    int width = 176;
    int height = 144;
    double frameRate = 15;
    double videoBitRate = 64000;
    double audioBitRate = 8000;
};

// Fills g_conversionSettings, starts the worker and pumps messages until it ends.
JobOutcome RunJob(const JobRequest& request);
