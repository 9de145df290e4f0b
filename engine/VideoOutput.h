// The video output path: decoded pictures to encoded frames at the output's
// constant frame rate.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Takes the next decoded picture: the picture before it is encoded for the
// output frames it is on screen at, up to this one's time (none when this one
// follows within a frame); this one is held until the next one, or the end,
// tells how long it is shown. Pictures are scaled to the encoder's size and
// format when they differ.
void EncodeVideoPicture(AVFormatContext* output, OutputStreamState* ost, const AVFrame* picture);

// At the end of the stream: the held picture for the output frames within its
// own duration (at least one when the stream has no frame yet).
void EncodeLastPicture(OutputStreamState* ost);

// Gives the stream its scaled picture, in the encoder's size and format.
bool AllocateScaledPicture(OutputStreamState& ost);

// The first output frame (in the encoder's time base, one frame) at whose
// instant a picture beginning at this time (microseconds) is on screen: never
// one before its time, but for a millisecond of rounding.
int64_t FirstFrameShowing(int64_t syncTime, AVRational frame);

// Where a picture at a sync time begins on the output's clock: the time
// stamp jumps between its stream and the output closed up (StreamSyncTime),
// the stream expected to go on where its held picture ends, or at the next
// output position.
int64_t PictureStart(OutputStreamState& ost, int64_t syncTime);

} // namespace engine
