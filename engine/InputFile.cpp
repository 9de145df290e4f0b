#include "InputFile.h"

#include "EngineState.h"
#include "FatalError.h"
#include "FileThroughHandle.h"
#include "NamedFiles.h"
#include "PictureTurn.h"

#include <cerrno>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace engine {

// The display matrix of a stream, nullptr when it has none. FFmpeg 7 keeps
// a stream's side data with its codec parameters.
static const int32_t* DisplayMatrixOf(const AVStream* stream)
{
    const size_t matrixSize = 9 * sizeof(int32_t);
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    const AVCodecParameters* par = stream->codecpar;
    const AVPacketSideData* side =
        av_packet_side_data_get(par->coded_side_data, par->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    const uint8_t* data = side && side->size >= matrixSize ? side->data : nullptr;
#else
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (size < matrixSize)
        data = nullptr;
#endif
    return reinterpret_cast<const int32_t*>(data);
}

// The format parameters as demuxer options. Demuxers take what concerns
// them (raw audio and video, image sequences, capture devices) and leave the
// rest; values that mean "not set" are left out.
static AVDictionary* BuildDemuxerOptions(const InputFormatParameters& p)
{
    AVDictionary* options = nullptr;
    if (p.timeBase.num > 0 && p.timeBase.den > 0) {
        char rate[64];
        snprintf(rate, sizeof rate, "%d/%d", p.timeBase.den, p.timeBase.num);
        av_dict_set(&options, "framerate", rate, 0);
    }
    if (p.sampleRate > 0)
        av_dict_set_int(&options, "sample_rate", p.sampleRate, 0);
    if (p.channels > 0)
        av_dict_set_int(&options, "channels", p.channels, 0);
    if (p.width > 0 && p.height > 0) {
        char size[64];
        snprintf(size, sizeof size, "%dx%d", p.width, p.height);
        av_dict_set(&options, "video_size", size, 0);
    }
    if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p.pixelFormat)))
        av_dict_set(&options, "pixel_format", name, 0);
    av_dict_set_int(&options, "channel", p.channel, 0);
    av_dict_set(&options, "standard", p.standard, 0);
    return options;
}

// The input's path as the job was given it, for messages.
static std::string inputPath;

void OpenInputFile(const char* path)
{
    ForgetReadFailures();
    inputPath = path;
    AVFormatContext* context = avformat_alloc_context();
    AVDictionary* options = BuildDemuxerOptions(JobInputFormatParameters());
    // The demuxer reads through a Win32 handle; the URL still names the file,
    // so that probing can go by its extension and names in a list resolve.
    AVIOContext* file = OpenFileForReading(path);
    int result = -1;
    if (file && context) {
        context->pb = file;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        std::string url = PrepareNamedFileReading(context, path);
        result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    }
    av_dict_free(&options);
    if (result < 0)
        ReportFatalError("Can't open input file");
    // From here a failed read is the cause of every failure that follows.
    TellReadFailuresFirst();

    if (avformat_find_stream_info(context, nullptr) < 0)
        ReportFatalError("Could not find codec parameters");
    // An input that could not be read while it was opened and probed (an
    // index at its end on a failing disk, a missing part of a list) is not
    // converted: the output is not even opened, so an existing one stays as
    // it is.
    if (!FirstReadFailure().empty())
        ReportReadFailure();

    int64_t startTime = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;

    // The shape of the pictures is that of the video stream the output
    // converts, whatever other video streams the input has.
    int video = VideoStreamToConvert(context);
    if (video >= 0) {
        AVStream* stream = context->streams[video];
        const AVCodecParameters* par = stream->codecpar;
        // The sample aspect a player shows: the container's when it states a
        // sane one (Matroska's display size), else the codec's.
        AVRational sampleAspect = av_guess_sample_aspect_ratio(context, stream, nullptr);
        double aspect = 0.0;
        if (sampleAspect.den != 0 && par->height != 0)
            aspect = static_cast<double>(sampleAspect.num) / sampleAspect.den * par->width / par->height;
        // The pictures are shown as the display matrix turns them.
        const int32_t* matrix = DisplayMatrixOf(stream);
        sourceQuarterTurns = matrix ? QuarterTurnsOf(matrix) : 0;
        if (sourceQuarterTurns % 2 == 1 && aspect > 0)
            aspect = 1 / aspect;
        sourceDisplayAspect = static_cast<float>(aspect);
        sourcePixelFormat = par->format;
    }

    inputContext = context;
    inputTimeOffset = -startTime;
    inputTimeStampsJump = (context->iformat->flags & AVFMT_TS_DISCONT) ? 1 : 0;
}

bool NoteInputEnd(int readResult)
{
    // The parts of a concat list, which FFmpeg reads itself, end the input
    // with the system's error when they are missing or cannot be read.
    if (IsListPartFailure(inputContext, readResult))
        RecordReadFailure(inputPath);
    // Some demuxers tell the end of their file with AVERROR(EIO).
    const AVIOContext* file = inputContext->pb;
    bool end = readResult == AVERROR_EOF || (readResult == AVERROR(EIO) && file && file->eof_reached);
    return end && FirstReadFailure().empty() && !(file && file->error < 0);
}

void CloseInputFile()
{
    // A read that failed (a failing disk, a lost network drive, a file the
    // input names missing) ended the input early or left part of it out:
    // what was converted is not passed off as the whole. The end of a
    // damaged or truncated file is no failure.
    AVIOContext* file = inputContext->pb;
    avformat_close_input(&inputContext);
    if (!CloseFileThroughHandle(&file))
        RecordReadFailure(inputPath);
    if (!FirstReadFailure().empty())
        ReportReadFailure();
}

int VideoStreamToConvert(const AVFormatContext* input)
{
    int attachedPicture = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
        if (attachedPicture < 0)
            attachedPicture = static_cast<int>(i);
    }
    return attachedPicture;
}

void ProbeInputStreamKinds(int* hasVideo, int* hasAudio)
{
    *hasVideo = 0;
    *hasAudio = 0;
    for (unsigned i = 0; i < inputContext->nb_streams; ++i) {
        AVMediaType type = inputContext->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO)
            *hasVideo = 1;
        else if (type == AVMEDIA_TYPE_AUDIO)
            *hasAudio = 1;
    }
}

} // namespace engine
