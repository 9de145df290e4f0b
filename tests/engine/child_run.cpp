/*
 * Runs job_runner as a child process and reports what it did. RunChild passes a scratch log path,
 * then every job argument in quotes. It waits up to 300 s for the child to end or show a message
 * box, records and answers that box, waits for the exit and reads the log. Job and ExpectFatal
 * build on RunChild for single fatal jobs.
 */
#include "child_run.h"

#include "gui.h"
#include "media.h"

using namespace testsupport;

namespace enginetest {

static std::string Quote(const std::string& s) { return "\"" + s + "\""; }

ChildRun RunChild(const std::vector<std::string>& jobArguments, const std::string& name,
                  const std::string& workingFolder)
{
    ChildRun run;
    std::string log = MakeScratchDir("engine_child_" + name) + "/log.txt";
    std::string arguments = Quote(log); // the runner writes it with the C library
    for (const std::string& a : jobArguments)
        arguments += " " + Quote(a);
    GuiProcess child;
    // When the child cannot start, the default ChildRun comes back: ended false, no box text.
    if (!child.Start(ToWindowsPath(JOB_RUNNER), arguments, workingFolder))
        return run;
    // A child either shows a box or ends by itself.
    WaitUntil([&] {
        if (!child.IsRunning())
            return true;
        for (HWND w : TopWindowsOf(child.Id()))
            if (!MessageBoxText(w).empty())
                return true;
        return false;
    }, 300000);
    if (child.IsRunning()) {
        HWND box = child.WaitForMessageBox("", 5000);
        if (box) {
            run.boxText = MessageBoxText(box);
            run.boxTitle = WindowText(box);
            GuiProcess::Answer(box, IDOK);
        }
    }
    // ended stays false when the child outlives 60 s, so exitCode is then not meaningful.
    run.ended = child.WaitForExit(60000, &run.exitCode);
    run.log = ReadFileBytes(log);
    return run;
}

std::vector<std::string> Job(const std::string& input, const std::string& output, int codec, int width, int height,
                             int fps)
{
    // With the header's defaults, Job(in, out) gives in, out, "13", "176", "144", "15", "64000",
    // "8000".
    return {input, output, std::to_string(codec), std::to_string(width), std::to_string(height),
            std::to_string(fps), "64000", "8000"};
}

void ExpectFatal(const std::vector<std::string>& job, const std::string& name, const std::string& text,
                 const std::string& workingFolder)
{
    ChildRun run = RunChild(job, name, workingFolder);
    EXPECT_EQ(run.boxText, text);
    EXPECT_EQ(run.boxTitle, "job_runner"); // the program file's base name
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);
    // Any "done" in the log would mean the runner logged a completed job despite the fatal box.
    EXPECT_EQ(run.log.find("done"), std::string::npos) << run.log;
}

} // namespace enginetest
