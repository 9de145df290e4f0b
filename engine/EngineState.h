// The conversion engine's process-wide state. Every variable exists once per
// process, starts at the value given in EngineState.cpp and is never reset:
// what one conversion leaves here is what the next one starts from.
#pragma once
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct ConversionSettings;

namespace engine {

// Source properties found by the last input opening that had video.
extern int sourcePixelFormat;       // AVPixelFormat, -1 for none
extern float sourceDisplayAspect;   // 0 when unknown; of the pictures as turned
extern int sourceQuarterTurns;      // clockwise quarter turns that show them upright

// Output settings taken from the job's settings record.
extern int targetFrameRateNum;
extern int targetFrameRateDen;
extern int targetWidth;
extern int targetHeight;
extern int targetChannels;
extern int targetSampleRate;
extern int targetVideoBitRate;
extern int targetAudioBitRate;
// Codec ids still to be given to a new output stream; 0 once the stream exists.
extern int videoCodecChoice;
extern int audioCodecChoice;

// Microseconds added to input times to place them on the output's clock.
extern int64_t inputTimeOffset;
// 1 when the input's format declares that its time stamps may jump (MPEG
// transport and program streams and the like): a jump of more than 10 s
// ahead in a stream is closed up there. In other inputs only dead time is.
extern int inputTimeStampsJump;
// The latest time, on the output's clock (microseconds), that packets of the
// input streams the run maps have reached; AV_NOPTS_VALUE before the first.
// Beyond it lies dead time, in which no input stream has anything.
extern int64_t inputReachTime;
// Threads each decoder may use; 0 lets the decoder take one per core.
extern int decoderThreadCount;
// 1: each audio output stream is encoded on a thread of its own; 0: on the
// worker thread.
extern int encodeAudioOnThread;
extern const AVRational microsecondTimeBase;
extern const float preloadSeconds;
extern const float maxDelaySeconds;

extern AVFormatContext* inputContext;
extern AVFormatContext* outputContext;

// Encoder context of each output stream, by stream index. The streams of a
// 3GP output are at most one video and one audio stream.
enum { MAX_OUTPUT_STREAMS = 2 };
extern AVCodecContext* outputEncoders[MAX_OUTPUT_STREAMS];

// Audio buffers: resampled samples (process lifetime) and decoded samples
// as interleaved signed 16-bit (grown on demand, never shrunk).
enum { RESAMPLE_BUFFER_SIZE = 262144 };
extern uint8_t* resampleBuffer;
extern uint8_t* decodedSamples;
extern unsigned int decodedSamplesSize;

// The settings record of the running job; messages go to its notifyWindow.
extern const ConversionSettings* jobSettings;

// Why the last transcode run ended early (nullptr when it did not).
extern const char* runFailureText;

// The values an input is opened with.
struct InputFormatParameters {
    AVRational timeBase;   // one frame at the target frame rate
    int sampleRate;
    int channels;
    int width;
    int height;
    int pixelFormat;       // -1 for none
    int channel;
    const char* standard;
    int videoCodecId;
    int audioCodecId;
};
// Those of every job: built from the state above as a process starts, so
// that what an earlier job left (its frame rate and size, the pixel format
// of its input, a codec it did not use) never changes how a later job reads
// a raw stream or a headerless file.
InputFormatParameters JobInputFormatParameters();

// Steps of the job: the settings record taken into the state, and the end
// of the job, which closes both files and releases the output context.
int TruncatedBitRate(double bitsPerSecond);
void TakeSettings(const ConversionSettings& settings);
void CloseJobFiles();

} // namespace engine
