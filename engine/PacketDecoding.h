// Decoding one demuxed packet and handing what it yields to the output
// streams it feeds; without a packet, the flush at the end of the input.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Returns 0 when the packet was processed (also when it yielded nothing) and
// -1 when the decoder reported an error. The packet stays the caller's.
int ProcessInputPacket(InputStreamState* ist, int inputIndex, OutputStreamState* outputStreams,
                       int outputCount, const AVPacket* packet);

// The input time offset the packet of a picture or sound with this time
// stamp (in the stream's time base) was read with; the offset of now when
// that packet is no longer kept.
int64_t PacketTimeOffset(const InputStreamState* ist, int64_t timeStamp);

// Microseconds of one frame at a frame rate (0 when the rate is unknown).
int64_t FrameDurationMicroseconds(AVRational frameRate);

// Microseconds taken by a number of bytes of 16-bit samples (0 when the
// rate or channel count is unknown).
int64_t SampleBytesDuration(int bytes, int sampleRate, int channels);

} // namespace engine
