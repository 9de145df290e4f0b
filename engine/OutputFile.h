// Creating the 3GP output: streams, encoder parameters and the file.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Creates outputContext for the path (8-bit, used in place; "-" is the
// standard output) with a video stream and an audio stream where the input
// has them, and opens the file. Failures are fatal.
void OpenOutputFile(const char* path);

// Writes what is still buffered and closes the output file; false when a
// write to it or the closing failed.
bool CloseOutputFile();

// Ends the process with the message that the output file could not be
// written (it names the file).
[[noreturn]] void ReportOutputWriteFailure();

// Each adds one stream with its encoder parameters to the context.
void AddVideoStream(AVFormatContext* context);
void AddAudioStream(AVFormatContext* context);

// Today's codec id for the video codec number of the settings.
AVCodecID VideoCodecFromChoice(int choice);

// max_delay of the output: single-precision 1000000 times maxDelaySeconds,
// truncated (699999 for 0.7).
int MaxDelayMicroseconds();

} // namespace engine
