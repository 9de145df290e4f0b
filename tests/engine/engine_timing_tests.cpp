// Each picture and each sound at its own time: inputs of numbered pictures
// and a beep every second, made here, converted through the worker thread;
// the 3GP file's pictures and beeps are read back and set against the
// input's own time stamps and against the ffmpeg command's conversion.
#include "gtest_win.h"

#include "engine_test_inputs.h"
#include "job_harness.h"
#include "media.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace enginetest;
using namespace testsupport;

namespace {

const double kFrame = 1.0 / 15;
// A picture this close before a frame's instant is on screen at it.
const double kOnScreenTolerance = 0.001;
// The sound stays within one AMR-NB frame of its time.
const double kSoundTolerance = 0.020;

struct TimingCase {
    std::string name;
    // The ffmpeg arguments of each part; two parts are cut together, the
    // second one's pictures numbered on from the first one's.
    std::vector<std::string> parts;
    bool closedUp;       // the second part follows the first (its jump is closed up)
    double lastDuration; // how long the input's last picture lasts
};

// Where the input's pictures and beeps belong on the output's clock, read
// from the input itself: the output's 0 is the input's start; the second
// part of a cut follows the first where its jump is closed up, else keeps
// its distance.
struct Expected {
    std::map<int, double> pictures; // number: time
    std::vector<double> beeps;
    double end = 0; // when the last picture goes off screen
};

Expected ExpectedTimes(const std::vector<std::string>& parts, bool closedUp, double lastDuration)
{
    Expected e;
    double origin = StartTime(parts[0]);
    double partStart = 0;
    for (const std::string& part : parts) {
        if (!closedUp)
            partStart = StartTime(part) - origin;
        for (const NumberedPicture& p : ReadNumberedPictures(part))
            if (p.number >= 0)
                e.pictures[p.number] = partStart + p.time;
        for (double beep : BeepTimes(part))
            e.beeps.push_back(partStart + beep);
        for (const auto& picture : e.pictures)
            e.end = std::max(e.end, picture.second + lastDuration);
        partStart = e.end;
    }
    return e;
}

// The picture on screen at an instant: the last one that began by then; the
// first one before it begins (the output starts with it).
int OnScreen(const Expected& e, double time)
{
    int shown = -1;
    double shownTime = 0;
    for (const auto& picture : e.pictures)
        if (picture.second <= time + kOnScreenTolerance && (shown < 0 || picture.second >= shownTime)) {
            shown = picture.first;
            shownTime = picture.second;
        }
    if (shown >= 0)
        return shown;
    for (const auto& picture : e.pictures)
        if (shown < 0 || picture.second < shownTime) {
            shown = picture.first;
            shownTime = picture.second;
        }
    return shown;
}

// The beep of a list nearest a time (a large distance when there is none).
double NearestBeep(const std::vector<double>& beeps, double time)
{
    double nearest = 1e9;
    for (double beep : beeps)
        if (std::fabs(beep - time) < std::fabs(nearest - time))
            nearest = beep;
    return nearest;
}

} // namespace

// Each output frame shows the input picture on screen at its instant: never
// one before its time, a pause held on the picture before it, the last one
// for its own duration. The sound begins where the input's does and follows
// its time stamps through late starts, holes and cut recordings, within an
// AMR-NB frame; a recording whose clock starts again and a pause of more than
// 10 s in a transport stream are closed up, pictures and sound alike.
TEST(Conversion, EachPictureAndSoundAtItsOwnTime)
{
    std::string dir = MakeScratchDir("engine_timing");
    const std::string beep = BeepEverySecondSource() + " ";
    auto numbered = [](int rate, int first = 0) { return NumberedPicturesSource(rate, first) + " "; };
    const std::string mkv = " -c:v mpeg4 -q:v 3 -c:a libmp3lame";
    auto ts = [&](double seconds, int first, double stampsFrom) {
        return numbered(10, first) + beep + "-t " + std::to_string(seconds) + " -c:v mpeg2video -c:a mp2 " +
               "-output_ts_offset " + std::to_string(stampsFrom) + " -f mpegts";
    };
    const TimingCase cases[] = {
        {"numbered10.mkv", {numbered(10) + beep + "-t 4" + mkv}, false, 0.1},
        {"numbered1.mkv", {numbered(1) + beep + "-t 6" + mkv}, false, 1},
        // A screen recorder's file: pictures 0-3 s and 18-21 s, sound throughout.
        {"pause.mp4",
         {numbered(10) + beep + "-t 21 -vf \"select='not(between(t,3,18))'\" -vsync vfr -c:v libx264 "
                                "-pix_fmt yuv420p -c:a aac"},
         false, 0.1},
        {"last3s.gif", {numbered(10) + "-t 4.1 -final_delay 300 -pix_fmt gray"}, false, 3},
        {"late_sound.mkv", {numbered(10) + "-itsoffset 2 " + beep + "-t 6" + mkv}, false, 0.1},
        {"sound_hole.mkv", {numbered(10) + beep + "-t 16 -af \"aselect='not(between(t,5,13))'\"" + mkv}, false, 0.1},
        // Three holes of 0.3 s, which once added up.
        {"sound_holes.mkv",
         {numbered(10) + beep + "-t 7 -af \"aselect='not(between(t,1.4,1.7)+between(t,3.4,3.7)+between(t,5.4,5.7))'\"" +
          mkv},
         false, 0.1},
        {"pause5.ts", {ts(4, 0, 0), ts(4, 90, 9)}, false, 0.1},
        {"pause12.ts", {ts(4, 0, 0), ts(4, 40, 16)}, true, 0.1},
        {"cut.ts", {ts(2, 0, 0), ts(2, 20, 0)}, true, 0.1},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = dir + "/" + c.name;
        std::vector<std::string> parts;
        std::string whole;
        for (const std::string& args : c.parts) {
            parts.push_back(c.parts.size() == 1 ? input : input + ".part" + std::to_string(parts.size()) + ".ts");
            ASSERT_TRUE(MakeMedia(args, parts.back()));
            whole += ReadFileBytes(parts.back());
        }
        if (parts.size() > 1)
            WriteFileBytes(input, whole);
        Expected e = ExpectedTimes(parts, c.closedUp, c.lastDuration);
        ASSERT_FALSE(e.pictures.empty());

        std::string output = input + ".3gp";
        JobRequest r;
        r.inputPath = ToWindowsPath(input);
        r.outputPath = ToWindowsPath(output);
        JobOutcome o = RunJob(r);
        EXPECT_EQ(o.doneMessages, 1);
        std::string byFfmpeg = input + ".ffmpeg.3gp";
        ASSERT_TRUE(MakeMedia("-i " + ShellQuote(input) + " -c:v mpeg4 -b:v 64000 -r 15 -s 176x144 "
                              "-c:a libopencore_amrnb -ar 8000 -ac 1 -b:a 8000 -f 3gp",
                              byFfmpeg));

        // Pictures: each frame shows the one on screen at its instant, and
        // the video lasts until the last one goes off screen (to the frame).
        std::vector<NumberedPicture> shown = ReadNumberedPictures(output);
        ASSERT_FALSE(shown.empty());
        int wrong = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            int expected = OnScreen(e, shown[i].time);
            if (shown[i].number != expected && wrong++ < 5)
                ADD_FAILURE() << "frame " << i << " at " << shown[i].time << " s shows picture " << shown[i].number
                              << ", on screen is picture " << expected;
        }
        EXPECT_EQ(wrong, 0);
        double duration = shown.back().time + kFrame;
        EXPECT_GE(duration, e.end - kOnScreenTolerance);
        EXPECT_LT(duration, e.end + kFrame);
        std::vector<NumberedPicture> theirs = ReadNumberedPictures(byFfmpeg);
        ASSERT_FALSE(theirs.empty());
        EXPECT_NEAR(duration, theirs.back().time + kFrame, kFrame + 0.001) << "ffmpeg's video lasts otherwise";

        // Sound: every beep of the input, at its time, and where ffmpeg's
        // conversion has it.
        std::vector<double> beeps = BeepTimes(output);
        EXPECT_EQ(beeps.size(), e.beeps.size());
        std::vector<double> theirBeeps = BeepTimes(byFfmpeg);
        for (double beep : e.beeps) {
            EXPECT_NEAR(NearestBeep(beeps, beep), beep, kSoundTolerance) << "the beep at " << beep << " s";
            // (ffmpeg's own are up to a frame off.)
            EXPECT_NEAR(NearestBeep(beeps, beep), NearestBeep(theirBeeps, beep), 2 * kSoundTolerance)
                << "ffmpeg's beep at " << beep << " s";
        }
    }
}
