// Shared inputs and helpers of the engine tests: media files made once per
// test program, settings records, jobs opened without transcoding, values
// read from ffprobe's output and an input whose time stamps jump.
#pragma once
#include "ConversionJob.h"

#include <map>
#include <string>

namespace enginetest {

// Test inputs, made once per test program.
struct Inputs {
    std::string dir;
    std::string avi;       // MPEG-4 + MP3, 640x480, 25 fps, 4 s
    std::string mjpeg;     // MJPEG 4:4:4, unknown sample aspect, video only, 1 s
    std::string wav;       // audio only, 44.1 kHz stereo, 2 s
    std::string subtitles; // a subtitle stream and nothing else
    std::string offset;    // start time 0.5 s
    std::string mov;       // H.264 + AAC, 320x240, 30 fps, 3 s
    std::string wide;      // VP8 480x360 shown 16:9: the aspect only in the container, video only, 1 s
};

const Inputs& TestInputs();

ConversionSettings MakeSettings(int codec, int width, int height, double fps);

// Opens the input and creates the output as a job does, without transcoding.
void OpenJob(const std::string& input, const std::string& output, const ConversionSettings& s);

// A value of ffprobe's output as a number (-1 when missing) or as text ("" when missing).
double Number(const std::map<std::string, std::string>& m, const std::string& key);
std::string Text(const std::map<std::string, std::string>& m, const std::string& key);

// A phone's recording: an H.264 + AAC MP4 of a lavfi video source and a tone,
// whose video track's matrix shows its pictures turned counter-clockwise by
// the given degrees (-90: a quarter turn clockwise). Returns false on failure.
bool MakeTurnedVideo(const std::string& path, const std::string& size, double degrees);

// Gives an MP4's track (0: the first) the matrix that shows its pictures
// turned counter-clockwise by the given degrees. False without that track.
bool TurnTrack(const std::string& path, int track, double degrees);

// Two 2-second transport streams of a lavfi video source and a tone, back to
// back, the second one stamped 30 s later. Returns the file ("" on failure).
std::string MakeJumpingStream(const std::string& base, const std::string& source, const std::string& videoArgs);

} // namespace enginetest
