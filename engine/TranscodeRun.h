// The transcode run: per-stream records, set-up, read loop, flush and release.
#pragma once
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine {

struct AudioEncoderThread;

// The input time offset a packet was read with and its duration (in the
// stream's time base, 0 when unknown), kept by its time stamps until its
// picture or sound leaves the decoder.
struct PacketOffset {
    int64_t pts;
    int64_t dts;
    int64_t offset;
    int64_t duration;
};

// Packets whose offsets are kept per stream: more than a decoder holds back
// (its frame threads and its reordering delay).
enum { RECENT_PACKETS = 64 };

struct InputStreamState {
    AVStream* stream;
    int unmapped;            // 1 until an output stream takes this stream
    int needsDecoding;
    int64_t expectedNextTime; // microseconds, AV_NOPTS_VALUE when unknown
    int64_t packetTime;       // microseconds
    // Microseconds on the output's clock (input time offset included): where
    // the picture or sound being handed on begins; AV_NOPTS_VALUE before the
    // first picture, and for sound whose time is unknown.
    int64_t frameSyncTime;
    // Microseconds the picture being handed on lasts (0 when unknown).
    int64_t frameDuration;
    AVCodecContext* decoder;  // opened for streams that need decoding
    AVFrame* decodedFrame;    // the decoder's current picture or audio frame
    // Decoded audio is handed on as interleaved signed 16-bit at the rate
    // and channel layout found by probing; frames in another form go
    // through this converter.
    AVChannelLayout converterLayout;
    int converterRate;
    SwrContext* sampleConverter;
    AVChannelLayout converterSourceLayout;
    int converterSourceRate;
    int converterFormat;
    // The last packets handed to the decoder, oldest overwritten first;
    // packetsSent counts all of them.
    PacketOffset recentPackets[RECENT_PACKETS];
    uint64_t packetsSent;
};

struct OutputStreamState {
    int outputIndex;
    int sourceIndex;
    AVStream* stream;
    AVCodecContext* encoder;
    int needsEncoding;
    InputStreamState* clockSource;
    // Video: frames emitted so far. Audio: samples handed to the encoder so far.
    int64_t outputPosition;
    // Microseconds taken off each picture's or sound's sync time since a
    // jump between this stream's clock and the output's.
    int64_t syncCorrection;
    // Video: the last picture handed on, on screen until the next one
    // begins, or, the last one, until heldEnd (output clock, microseconds).
    // Empty before the first picture.
    AVFrame* heldPicture;
    int64_t heldEnd;
    // Video scaling from the decoder's size and format to the encoder's.
    int scalingNeeded;
    AVFrame* scaledPicture;
    SwsContext* scaler;
    int scalerSourceWidth;
    int scalerSourceHeight;
    int scalerSourceFormat;
    int scalerTargetWidth;    // the size it scales to: the encoder's, or
    int scalerTargetHeight;   // that turned, for pictures turned after it
    // Video: clockwise quarter turns that show the pictures upright, and
    // the turned picture.
    int quarterTurns;
    AVFrame* turnedPicture;
    // 1 while no picture has come for a video whose picture format probing
    // could not tell: its scaler is set up for the first decoded picture.
    int scalerAwaitsPicture;
    AVFrame* encodePicture;   // the frame handed to the encoder
    AVPacket* packet;         // receives encoded packets
    // Audio: rate and channel conversion, and the queue of whole frames.
    int resamplingNeeded;
    SwrContext* resampler;
    int resamplerInputChannels;
    AVFifo* sampleFifo;
    // Audio: the encoder's own thread, when it has one.
    AudioEncoderThread* encoderThread;
    // End of the last packet handed to the muxer, in the stream's time base.
    int64_t muxedEnd;
};

enum { SAMPLE_FIFO_SIZE = 262144 };

// Runs the whole transcode. Returns 0 after the trailer, -12 when memory ran
// out during the set-up or the header was refused (runFailureText says which).
int RunTranscode(AVFormatContext* output, AVFormatContext* input);

// Whole seconds of a duration in a time base, in wrapping 64-bit arithmetic.
int64_t WholeSeconds(int64_t duration, AVRational timeBase);

// The percentage sent with each progress message: the position over the
// total, truncated, and never above 100.
int ProgressPercent(int64_t positionSeconds, double totalSeconds);

// The time jump that counts as a discontinuity (0 when there is none).
int64_t DiscontinuityDelta(int64_t packetTime, int64_t expectedNextTime);

// The jump in time stamps that a packet makes and that the run closes up
// (microseconds, 0 for none), all times on the input's clock: more than 10 s
// either way from where its stream was expected when the input's time stamps
// may jump, and there also any step back of more than 0.1 s from the stream's
// last packet (lastTime, AV_NOPTS_VALUE for none: a recording whose clock
// starts again); in other inputs more than 10 s back from where it was
// expected, or more than 10 s ahead of everything read so far (reachTime,
// AV_NOPTS_VALUE before the first packet), which leaves out that dead time
// only. There, a stream that starts late or pauses while another goes on
// makes no jump.
int64_t TimeStampJump(int64_t packetTime, int64_t expectedNextTime, int64_t lastTime, int64_t reachTime,
                      bool timeStampsJump);

// An output stream's sync time (output clock, microseconds) with the jumps
// between its input stream's clock and the output's closed up: a time more
// than 10 s behind where the stream is expected to go on (expectedTime), or
// ahead of it where the input's time stamps may jump and else beyond
// everything the input has reached (inputReachTime), is moved there. The
// correction stays with the stream (syncCorrection), so what follows, and
// what a decoder still holds from before the jump, follows on.
int64_t StreamSyncTime(OutputStreamState& ost, int64_t syncTime, int64_t expectedTime);

// Writes an encoded packet of an output stream and records its end; a write
// that fails ends the process with its message.
void WriteEncodedPacket(OutputStreamState& ost, AVPacket* packet);

} // namespace engine
