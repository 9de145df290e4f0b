// Jobs run in a child process (job_runner) as the converter runs them: the
// message box a fatal failure shows, the exit code and what the runner logs.
#pragma once
#include "gtest_win.h"

#include <string>
#include <vector>

namespace enginetest {

struct ChildRun {
    std::string boxText;  // "" when no message box appeared
    std::string boxTitle;
    DWORD exitCode = 0;
    bool ended = false;
    std::string log;      // what the runner wrote: parameters, progress, done
};

// Runs job_runner with the given jobs (8 arguments each). When a message box
// shows, its text and title are read and OK is pressed.
ChildRun RunChild(const std::vector<std::string>& jobArguments, const std::string& name,
                  const std::string& workingFolder = "");

// The 8 arguments of one job: paths as Windows paths, then the settings.
std::vector<std::string> Job(const std::string& input, const std::string& output, int codec = 13,
                             int width = 176, int height = 144, int fps = 15);

// Runs one job in a child that must end with this message box.
void ExpectFatal(const std::vector<std::string>& job, const std::string& name, const std::string& text,
                 const std::string& workingFolder = "");

} // namespace enginetest
