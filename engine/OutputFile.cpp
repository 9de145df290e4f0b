/*
 * Builds the 3GP output context from the engine's target settings and the probed input, then opens
 * its file. OpenOutputFile needs the input already open, because ProbeInputStreamKinds decides
 * which of AddVideoStream and AddAudioStream run. Each of those stores its encoder context in
 * outputEncoders and clears its codec choice afterwards. The context is kept in outputContext,
 * whose url tells CloseOutputFile how pb was opened: through FFmpeg's pipe for "pipe:", through
 * Win32 otherwise.
 */
#include "OutputFile.h"

#include "ConversionJob.h"
#include "EngineState.h"
#include "FatalError.h"
#include "FileThroughHandle.h"
#include "InputFile.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace engine {

int MaxDelayMicroseconds()
{
    // Reading through volatile floats keeps both operands at single precision. Their product fits
    // exactly in long double, so the truncated result depends only on the float value of
    // maxDelaySeconds.
    volatile float scale = 1000000.0f;
    volatile float seconds = maxDelaySeconds;
    return static_cast<int>(static_cast<long double>(scale) * static_cast<long double>(seconds));
}

// "pipe:" is the standard output, written through FFmpeg's own pipe; every
// other output is a file created through Win32.
static bool IsStandardOutput(const char* path)
{
    return strcmp(path, "pipe:") == 0;
}

// A new stream with an encoder context of the library's defaults for codecId
// (private options included when the encoder exists).
static AVStream* NewStream(AVFormatContext* context, AVCodecID codecId, const AVCodec** encoder,
                           AVCodecContext** codecContext)
{
    AVStream* stream = nullptr;
    // At the MAX_OUTPUT_STREAMS limit the stream stays null, so the fatal error below covers both
    // the limit and a failed allocation.
    if (context->nb_streams < MAX_OUTPUT_STREAMS)
        stream = avformat_new_stream(context, nullptr);
    if (!stream)
        ReportFatalError("Could not alloc stream");
    // nb_streams already counts the new stream, so this is its zero-based position.
    stream->id = static_cast<int>(context->nb_streams) - 1;
    *encoder = avcodec_find_encoder(codecId);
    *codecContext = avcodec_alloc_context3(*encoder);
    if (!*codecContext)
        ReportFatalError("Could not alloc stream");
    // Indexed by stream index, which the limit above keeps below MAX_OUTPUT_STREAMS.
    outputEncoders[stream->index] = *codecContext;
    (*codecContext)->codec_id = codecId;
    // Formats that want global headers get the encoder to put them in extradata.
    if (context->oformat->flags & AVFMT_GLOBALHEADER)
        (*codecContext)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return stream;
}

// The settings number the video codecs as FFmpeg once did; today's library
// numbers them differently.
AVCodecID VideoCodecFromChoice(int choice)
{
    switch (choice) {
    case VIDEO_CODEC_H263:
        return AV_CODEC_ID_H263;
    case VIDEO_CODEC_MPEG4:
        return AV_CODEC_ID_MPEG4;
    // Any other choice already is the library's codec id.
    default:
        return static_cast<AVCodecID>(choice);
    }
}

// The pixel formats an encoder takes, ended by AV_PIX_FMT_NONE; nullptr when
// it names none (or there is no encoder).
static const AVPixelFormat* SupportedPixelFormats(const AVCodecContext* c, const AVCodec* encoder)
{
    if (!encoder)
        return nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    const void* formats = nullptr;
    int count = 0;
    // With no restriction the library yields null formats, and the caller then keeps its pixel
    // format.
    if (avcodec_get_supported_config(c, encoder, AV_CODEC_CONFIG_PIX_FORMAT, 0, &formats, &count) < 0)
        return nullptr;
    return static_cast<const AVPixelFormat*>(formats);
#else
    (void)c;
    return encoder->pix_fmts;
#endif
}

void AddVideoStream(AVFormatContext* context)
{
    AVCodecID codecId = av_guess_codec(context->oformat, nullptr, context->url, nullptr, AVMEDIA_TYPE_VIDEO);
    // A nonzero settings choice overrides the codec that the format and file name suggest.
    if (videoCodecChoice != 0)
        codecId = VideoCodecFromChoice(videoCodecChoice);
    const AVCodec* encoder;
    AVCodecContext* c;
    AVStream* stream = NewStream(context, codecId, &encoder, &c);

    c->codec_type = AVMEDIA_TYPE_VIDEO;
    // The inverse frame rate, e.g. 15/1 fps gives 1/15.
    c->time_base = AVRational{targetFrameRateDen, targetFrameRateNum};
    c->width = targetWidth;
    c->height = targetHeight;
    c->bit_rate = targetVideoBitRate;

    // Sample aspect is display aspect times height over width. For example, 176x144 at 4/3 gives
    // 144*1.333/176 = 1.0909, which becomes 12/11. A zero width gives 0, i.e. unknown.
    double aspect = targetWidth != 0 ? targetHeight * static_cast<double>(sourceDisplayAspect) / targetWidth : 0.0;
    c->sample_aspect_ratio = av_d2q(aspect, 255);

    c->pix_fmt = static_cast<AVPixelFormat>(sourcePixelFormat);
    const AVPixelFormat* formats = SupportedPixelFormats(c, encoder);
    if (formats) {
        const AVPixelFormat* f = formats;
        // Keeps the source format if the encoder lists it, else falls back to the encoder's first
        // format.
        while (*f != AV_PIX_FMT_NONE && *f != c->pix_fmt)
            ++f;
        if (*f == AV_PIX_FMT_NONE)
            c->pix_fmt = formats[0];
    }

    c->max_qdiff = 3;
    c->thread_count = 1;
    c->rc_override_count = 0;
    // Three quarters of whatever buffer size the context holds at this point, e.g. 400000 gives
    // 300000.
    c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    // The intra DC precision keeps the library's default, 8 bits: only
    // MPEG-2 has another.
    c->strict_std_compliance = 0;
    // Rate-control equation and motion search are options of the encoder.
    if (c->priv_data) {
        // Return values are ignored: an encoder without these options keeps its own defaults.
        av_opt_set(c->priv_data, "rc_eq", "tex^qComp", 0);
        av_opt_set(c->priv_data, "motion_est", "epzs", 0);
    }

    stream->time_base = c->time_base;
    stream->sample_aspect_ratio = c->sample_aspect_ratio;
    avcodec_parameters_from_context(stream->codecpar, c);
    // Cleared so the next output guesses its codec from the format unless a choice is set again.
    videoCodecChoice = 0;
}

void AddAudioStream(AVFormatContext* context)
{
    AVCodecID codecId = av_guess_codec(context->oformat, nullptr, context->url, nullptr, AVMEDIA_TYPE_AUDIO);
    if (audioCodecChoice != 0)
        codecId = static_cast<AVCodecID>(audioCodecChoice);
    const AVCodec* encoder;
    AVCodecContext* c;
    AVStream* stream = NewStream(context, codecId, &encoder, &c);

    c->codec_type = AVMEDIA_TYPE_AUDIO;
    c->strict_std_compliance = 0;
    c->bit_rate = targetAudioBitRate;
    c->thread_count = 1;
    // av_channel_layout_default overwrites the layout without freeing it, so the old one is
    // released first.
    av_channel_layout_uninit(&c->ch_layout);
    av_channel_layout_default(&c->ch_layout, targetChannels);
    c->sample_rate = targetSampleRate;
    // One tick per sample, e.g. 8000 Hz gives 1/8000.
    c->time_base = AVRational{1, targetSampleRate};
    // Samples reach the encoder as interleaved signed 16-bit.
    c->sample_fmt = AV_SAMPLE_FMT_S16;

    stream->time_base = c->time_base;
    avcodec_parameters_from_context(stream->codecpar, c);
    audioCodecChoice = 0;
}

void OpenOutputFile(const char* path)
{
    // "-" becomes "pipe:" so that the format guess, IsStandardOutput and avio_open all see
    // FFmpeg's pipe name.
    if (strcmp(path, "-") == 0)
        path = "pipe:";

    // The short name "3gp" decides the format; the path does not change it.
    const AVOutputFormat* format = av_guess_format("3gp", path, nullptr);
    if (!format)
        ReportFatalError(TextWithPath("Unable for find a suitable output format for '%s'", path));

    char fileName[1024];
    CopyBounded(fileName, sizeof fileName, path);
    // The muxer's private data is set up together with the context.
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, format, nullptr, fileName) < 0 || !context)
        ReportFatalError("Invalid encoding parameters");

    // A stream is wanted when the format has a default codec or a choice is set, and dropped when
    // the input lacks that kind.
    int wantVideo = format->video_codec != AV_CODEC_ID_NONE || videoCodecChoice != 0;
    int wantAudio = format->audio_codec != AV_CODEC_ID_NONE || audioCodecChoice != 0;
    int hasVideo, hasAudio;
    ProbeInputStreamKinds(&hasVideo, &hasAudio);
    if (!hasVideo)
        wantVideo = 0;
    if (!hasAudio)
        wantAudio = 0;
    if (wantVideo)
        AddVideoStream(context);
    if (wantAudio)
        AddAudioStream(context);

    outputContext = context;

    // Formats flagged AVFMT_NOFILE get no pb, and CloseOutputFile skips them the same way.
    if (!(format->flags & AVFMT_NOFILE)) {
        bool opened = IsStandardOutput(path) ? avio_open(&context->pb, path, AVIO_FLAG_WRITE) >= 0
                                             : (context->pb = CreateFileForWriting(path)) != nullptr;
        if (!opened)
            ReportFatalError(TextWithPath("Could not open '%s'", path));
    }

    context->max_delay = MaxDelayMicroseconds();
}

bool CloseOutputFile()
{
    if (outputContext->oformat->flags & AVFMT_NOFILE)
        return true;
    // The url is the bounded copy given at allocation, so it still reads "pipe:" for standard
    // output.
    if (IsStandardOutput(outputContext->url))
        return avio_closep(&outputContext->pb) >= 0;
    return CloseFileThroughHandle(&outputContext->pb);
}

void ReportOutputWriteFailure()
{
    ReportFatalError(TextWithPath("Could not write '%s'", outputContext->url));
}

} // namespace engine
