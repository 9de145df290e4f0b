// The audio output path: decoded samples to AMR-NB packets.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Converts a chunk of interleaved 16-bit samples (the input stream's probed
// rate and channels) to the encoder's rate and channels, queues it and
// encodes every whole encoder frame queued. Large chunks go through in parts.
void EncodeAudioChunk(AVFormatContext* output, OutputStreamState* ost, InputStreamState* ist,
                      const uint8_t* samples, int bytes);

// Hands one frame of samples (encoder's format) to the encoder and writes
// what it returns.
void SendAudioFrame(OutputStreamState& ost, uint8_t* samples, int sampleCount);

} // namespace engine
