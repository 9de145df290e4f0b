// The audio output path: decoded samples to AMR-NB packets.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Converts a chunk of interleaved 16-bit samples (the input stream's probed
// rate and channels) to the encoder's rate and channels, queues it and
// encodes every whole encoder frame queued. Large chunks go through in parts.
// The chunk begins at the input stream's frameSyncTime (when known): silence
// fills a gap of more than 10 ms before it, and what overlaps the sound queued
// by more than 20 ms is dropped. Without an input stream it is queued as is.
void EncodeAudioChunk(AVFormatContext* output, OutputStreamState* ost, InputStreamState* ist,
                      const uint8_t* samples, int bytes);

// Where the sound queued so far ends, in samples at the encoder's rate:
// handed to the encoder, waiting for a whole frame, or held in the resampler.
int64_t QueuedAudioEnd(const OutputStreamState& ost);

// At the end of the input: queues what the resampler still holds back and
// encodes the whole frames it completes.
void FlushResampler(OutputStreamState& ost);

// Takes one frame of samples from the stream's queue and hands it to the
// encoder: to the stream's encoder thread, or to the encoder itself, writing
// what it returns. False when the frame could not be made.
bool SendQueuedAudio(OutputStreamState& ost, int sampleCount);

} // namespace engine
