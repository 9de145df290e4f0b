#include "ConversionJob.h"

#include "EngineState.h"
#include "FatalError.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "TranscodeRun.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

int TruncatedBitRate(double bitsPerSecond)
{
    return static_cast<int>(std::trunc(bitsPerSecond));
}

void TakeSettings(const ConversionSettings& settings)
{
    videoCodecChoice = settings.videoCodec;
    AVRational rate = av_d2q(settings.frameRate, 1001000);
    targetFrameRateNum = rate.num;
    targetFrameRateDen = rate.den;
    targetWidth = settings.width;
    targetHeight = settings.height;
    targetVideoBitRate = TruncatedBitRate(settings.videoBitRate);
    audioCodecChoice = AV_CODEC_ID_AMR_NB;
    targetAudioBitRate = TruncatedBitRate(settings.audioBitRate);
    targetSampleRate = 8000;
    targetChannels = 1;
}

// Closes the output file and the input, and releases the output context with
// its streams and encoder contexts. An output whose last writes failed is not
// passed off as written, nor one made of an input that could not be read.
void CloseJobFiles()
{
    if (!CloseOutputFile())
        ReportOutputWriteFailure();
    for (unsigned i = 0; i < outputContext->nb_streams && i < MAX_OUTPUT_STREAMS; ++i)
        avcodec_free_context(&outputEncoders[i]);
    avformat_free_context(outputContext);
    CloseInputFile();
}

} // namespace engine

DWORD WINAPI ConversionThreadMain(LPVOID argument)
{
    using namespace engine;
    const ConversionSettings* settings = static_cast<const ConversionSettings*>(argument);
    jobSettings = settings;

    OpenInputFile(settings->inputPath);
    TakeSettings(*settings);
    OpenOutputFile(settings->outputPath);
    runFailureText = nullptr;
    int result = RunTranscode(outputContext, inputContext);
    CloseJobFiles();

    // A run that could not write its file must not be announced as complete.
    if (result < 0 && runFailureText)
        ReportFatalError(runFailureText);

    SendMessageW(settings->notifyWindow, WM_CONVERT_DONE, 0, 0);
    return 0;
}
