// The video output path: decoded pictures to encoded frames at the output's
// constant frame rate.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Drops, encodes once or repeats the picture to keep the output on the input's
// clock; scales it to the encoder's size and format when they differ.
void EncodeVideoPicture(AVFormatContext* output, OutputStreamState* ost, const AVFrame* picture);

// Gives the stream its scaled picture, in the encoder's size and format.
bool AllocateScaledPicture(OutputStreamState& ost);

// Distance in frames between where the input clock puts a picture and the
// next free output position.
double SyncDelta(int64_t syncTime, AVRational encoderTimeBase, int64_t outputPosition);

// How many output frames a picture becomes for a sync delta.
int64_t RepeatCount(double syncDelta);

// How many output frames a picture at a sync time (microseconds) becomes.
// A time stamp jump (more than the discontinuity limit behind the next output
// position; ahead of it when the input's time stamps may jump, else ahead of
// inputReachTime) adds to the stream's syncCorrection and places the picture
// at the next output position, or at the reach time.
int64_t FramesForPicture(OutputStreamState& ost, int64_t syncTime);

} // namespace engine
