/*
 * Defines the engine's process-wide state with its starting values, and takes one snapshot of the
 * input parameters from those values when the process starts. Every job's input is opened with
 * that snapshot. Later changes that TakeSettings or OpenInputFile make to these variables never
 * reach it.
 */
#include "EngineState.h"
#include "ConversionJob.h"

ConversionSettings g_conversionSettings;

namespace engine {

int sourcePixelFormat = -1;
float sourceDisplayAspect = 0.0f;
int sourceQuarterTurns = 0;

int targetFrameRateNum = 25;
int targetFrameRateDen = 1;
int targetWidth = 0;
int targetHeight = 0;
int targetChannels = 1;
int targetSampleRate = 8000;
int targetVideoBitRate = 64000;
int targetAudioBitRate = 64000;
int videoCodecChoice = 0;
int audioCodecChoice = 0;

int64_t inputTimeOffset = 0;
int inputTimeStampsJump = 0;
int64_t inputReachTime = AV_NOPTS_VALUE;
int decoderThreadCount = 0;
int encodeAudioOnThread = 1;
const AVRational microsecondTimeBase = {1, 1000000};
const float preloadSeconds = 0.5f;
const float maxDelaySeconds = 0.7f;

AVFormatContext* inputContext = nullptr;
AVFormatContext* outputContext = nullptr;
AVCodecContext* outputEncoders[MAX_OUTPUT_STREAMS] = {};

uint8_t* resampleBuffer = nullptr;
uint8_t* decodedSamples = nullptr;
unsigned int decodedSamplesSize = 0;

const ConversionSettings* jobSettings = nullptr;
const char* runFailureText = nullptr;

static InputFormatParameters InputFormatParametersOfState()
{
    InputFormatParameters p = {};
    // The frame rate is inverted into a time base. With the starting 25/1 the time base is 1/25,
    // which BuildDemuxerOptions turns back into the framerate option "25/1".
    p.timeBase = AVRational{targetFrameRateDen, targetFrameRateNum};
    p.sampleRate = targetSampleRate;
    p.channels = targetChannels;
    p.width = targetWidth;
    p.height = targetHeight;
    p.pixelFormat = sourcePixelFormat;
    p.channel = 0;
    p.standard = "ntsc";
    p.videoCodecId = videoCodecChoice;
    p.audioCodecId = audioCodecChoice;
    return p;
}

// The state's variables above are set before any code runs; this is made
// from them when the process starts, before any job.
static const InputFormatParameters firstJobParameters = InputFormatParametersOfState();

InputFormatParameters JobInputFormatParameters()
{
    // Each call returns a copy of the start-up snapshot, whatever the state variables now hold.
    return firstJobParameters;
}

} // namespace engine
