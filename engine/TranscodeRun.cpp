#include "TranscodeRun.h"

#include "AudioEncoderThread.h"
#include "ConversionJob.h"
#include "EngineState.h"
#include "FatalError.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "PacketDecoding.h"
#include "PictureTurn.h"
#include "VideoOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine {

static const char headerFailureText[] = "Could not write header for output file #0 (incorrect codec parameters ?)";
static const char memoryFailureText[] = "Out of memory";

int64_t WholeSeconds(int64_t duration, AVRational timeBase)
{
    if (timeBase.den == 0)
        return 0;
    // The product wraps like the 64-bit arithmetic it stands for.
    int64_t product = static_cast<int64_t>(static_cast<uint64_t>(duration) * static_cast<uint64_t>(timeBase.num));
    return product / timeBase.den;
}

int ProgressPercent(int64_t positionSeconds, double totalSeconds)
{
    if (totalSeconds <= 0)
        return 0;
    double percent = static_cast<double>(positionSeconds) / totalSeconds * 100;
    // An output that runs past the measure (the last picture held, a stream
    // that states less than it holds) shows a full bar, never more.
    return percent >= 100 ? 100 : static_cast<int>(static_cast<int64_t>(percent));
}

int64_t DiscontinuityDelta(int64_t packetTime, int64_t expectedNextTime)
{
    int64_t delta = packetTime - expectedNextTime;
    return llabs(delta) > 10000000 ? delta : 0;
}

// A step back that counts as a jump where the input's time stamps may jump:
// 0.1 s, as the ffmpeg command has it.
static const int64_t STEP_BACK_LIMIT = 100000;

int64_t TimeStampJump(int64_t packetTime, int64_t expectedNextTime, int64_t lastTime, int64_t reachTime,
                      bool timeStampsJump)
{
    if (expectedNextTime != AV_NOPTS_VALUE && timeStampsJump && lastTime != AV_NOPTS_VALUE &&
        packetTime < lastTime - STEP_BACK_LIMIT)
        return packetTime - expectedNextTime;
    int64_t delta = expectedNextTime != AV_NOPTS_VALUE ? DiscontinuityDelta(packetTime, expectedNextTime) : 0;
    if (timeStampsJump || delta < 0)
        return delta;
    if (reachTime != AV_NOPTS_VALUE && DiscontinuityDelta(packetTime, reachTime) > 0)
        return packetTime - reachTime;
    return 0;
}

int64_t StreamSyncTime(OutputStreamState& ost, int64_t syncTime, int64_t expectedTime)
{
    syncTime -= ost.syncCorrection;
    int64_t reach = expectedTime;
    if (inputReachTime != AV_NOPTS_VALUE && inputReachTime - ost.syncCorrection > reach)
        reach = inputReachTime - ost.syncCorrection;
    int64_t jump = TimeStampJump(syncTime, expectedTime, AV_NOPTS_VALUE, reach, inputTimeStampsJump != 0);
    ost.syncCorrection += jump;
    return syncTime - jump;
}

void WriteEncodedPacket(OutputStreamState& ost, AVPacket* packet)
{
    // What the audio encoder threads made of the frames handed to them so
    // far goes first: the muxer gets the packets in the order in which this
    // thread would have made them, and interleaves them alike.
    if (!ost.encoderThread)
        WriteAllEncodedAudio();
    const AVCodecContext* enc = ost.encoder;
    AVRational streamBase = ost.stream->time_base;
    packet->stream_index = ost.outputIndex;
    // Each video packet lasts one output frame: the last picture is shown
    // for its frame too, and a single picture makes a stream that plays.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
        packet->duration = 1;
    int64_t duration = packet->duration > 0 ? packet->duration : enc->frame_size;
    av_packet_rescale_ts(packet, enc->time_base, streamBase);
    int64_t start = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (start != AV_NOPTS_VALUE) {
        int64_t end = start + av_rescale_q(duration, enc->time_base, streamBase);
        if (end > ost.muxedEnd)
            ost.muxedEnd = end;
    }
    // A file that cannot be written is not converted any further.
    if (av_interleaved_write_frame(outputContext, packet) < 0)
        ReportOutputWriteFailure();
}

namespace {

struct RunTables {
    InputStreamState* inputs = nullptr;
    int inputCount = 0;
    OutputStreamState* outputs = nullptr;
    int outputCount = 0;
    AVPacket* packet = nullptr;
    AVFormatContext* output = nullptr;
    double totalSeconds = 0;   // what progress is measured against
    bool progressSent = false; // a progress message went out in this run
    int lastProgress = 0;      // the percentage it carried
};

void Release(RunTables& t)
{
    av_packet_free(&t.packet);
    for (int i = 0; t.inputs && i < t.inputCount; ++i) {
        InputStreamState& ist = t.inputs[i];
        avcodec_free_context(&ist.decoder);
        av_frame_free(&ist.decodedFrame);
        swr_free(&ist.sampleConverter);
        av_channel_layout_uninit(&ist.converterLayout);
        av_channel_layout_uninit(&ist.converterSourceLayout);
    }
    av_freep(&t.inputs);
    for (int i = 0; t.outputs && i < t.outputCount; ++i)
        StopAudioEncoderThread(t.outputs[i]);
    for (int i = 0; t.outputs && i < t.outputCount; ++i) {
        OutputStreamState& ost = t.outputs[i];
        av_fifo_freep2(&ost.sampleFifo);
        av_frame_free(&ost.scaledPicture);
        av_frame_free(&ost.turnedPicture);
        av_frame_free(&ost.heldPicture);
        sws_freeContext(ost.scaler);
        swr_free(&ost.resampler);
        av_frame_free(&ost.encodePicture);
        av_packet_free(&ost.packet);
    }
    av_freep(&t.outputs);
}

int Fail(RunTables& t, const char* text)
{
    runFailureText = text;
    Release(t);
    return -12;
}

// The channel layout of a stream, with the default order for its count
// when the container names none.
void StreamLayout(const AVCodecParameters* par, AVChannelLayout* layout)
{
    if (par->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_copy(layout, &par->ch_layout) == 0)
        return;
    av_channel_layout_default(layout, par->ch_layout.nb_channels);
}

void PrepareAudio(OutputStreamState& ost, InputStreamState& ist, bool* outOfMemory)
{
    const AVCodecContext* enc = ost.encoder;
    const AVCodecParameters* par = ist.stream->codecpar;
    ost.sampleFifo = av_fifo_alloc2(SAMPLE_FIFO_SIZE, 1, 0);
    if (!ost.sampleFifo) {
        *outOfMemory = true;
        return;
    }
    StreamLayout(par, &ist.converterLayout);
    ist.converterRate = par->sample_rate;
    ost.resamplerInputChannels = ist.converterLayout.nb_channels;
    ost.resamplingNeeded = enc->ch_layout.nb_channels != ist.converterLayout.nb_channels ||
                           enc->sample_rate != par->sample_rate;
    if (encodeAudioOnThread)
        StartAudioEncoderThread(ost);
    if (!ost.resamplingNeeded)
        return;
    AVChannelLayout* outLayout = const_cast<AVChannelLayout*>(&enc->ch_layout);
    if (swr_alloc_set_opts2(&ost.resampler, outLayout, AV_SAMPLE_FMT_S16, enc->sample_rate, &ist.converterLayout,
                            AV_SAMPLE_FMT_S16, par->sample_rate, 0, nullptr) < 0 ||
        swr_init(ost.resampler) < 0) {
        printf("Can't resample.  Aborting.\n");
        fflush(stdout);
        ReportFatalError("Can't resample.  Aborting.");
    }
}

void PrepareVideo(OutputStreamState& ost, const InputStreamState& ist, bool* outOfMemory)
{
    const AVCodecContext* enc = ost.encoder;
    const AVCodecParameters* par = ist.stream->codecpar;
    ost.quarterTurns = CanTurn(enc->pix_fmt) ? sourceQuarterTurns : 0;
    // Probing may not tell the picture format (the video starts beyond its
    // window, or its first sequence header does): the scaler is then set up
    // for the first decoded picture. A codec no decoder reads gives none.
    if (par->format == AV_PIX_FMT_NONE || par->width <= 0 || par->height <= 0) {
        if (!avcodec_find_decoder(par->codec_id))
            ReportFatalError("Cannot get resampling context");
        ost.scalerAwaitsPicture = 1;
        return;
    }
    // Turned pictures too get their scaler with the first one: it scales
    // either the picture as decoded or the picture turned.
    if (ost.quarterTurns != 0)
        return;
    ost.scalingNeeded = par->width != enc->width || par->height != enc->height || par->format != enc->pix_fmt;
    // A size the encoder cannot take is reported when the encoder opens.
    if (ost.scalingNeeded && enc->width > 0 && enc->height > 0) {
        if (!AllocateScaledPicture(ost)) {
            *outOfMemory = true;
            return;
        }
        AVPixelFormat source = static_cast<AVPixelFormat>(par->format);
        if (sws_isSupportedInput(source) && sws_isSupportedOutput(enc->pix_fmt))
            ost.scaler = sws_getContext(par->width, par->height, source, enc->width, enc->height, enc->pix_fmt,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!ost.scaler)
            ReportFatalError("Cannot get resampling context");
        ost.scalerSourceWidth = par->width;
        ost.scalerSourceHeight = par->height;
        ost.scalerSourceFormat = par->format;
        ost.scalerTargetWidth = enc->width;
        ost.scalerTargetHeight = enc->height;
    }
}

void CopyMetadata(AVFormatContext* output, const AVFormatContext* input)
{
    static const char* const keys[] = {"title", "author", "artist", "copyright", "comment",
                                       "album", "year",   "date",   "track",     "genre"};
    for (const char* key : keys)
        if (const AVDictionaryEntry* e = av_dict_get(input->metadata, key, nullptr, 0))
            av_dict_set(&output->metadata, key, e->value, 0);
}

// The whole seconds that progress is measured against: the longest of the
// input streams that the output converts, or the file's duration when none
// of them states one (Matroska, elementary streams); 0 when neither is known.
double ProgressTotalSeconds(const RunTables& t, const AVFormatContext* input)
{
    int64_t longest = AV_NOPTS_VALUE;
    for (int i = 0; i < t.inputCount; ++i) {
        const AVStream* stream = t.inputs[i].stream;
        if (!t.inputs[i].unmapped && stream->duration != AV_NOPTS_VALUE)
            longest = std::max(longest, av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q));
    }
    if (longest == AV_NOPTS_VALUE)
        longest = input->duration;
    if (longest == AV_NOPTS_VALUE)
        return 0.0;
    return static_cast<double>(WholeSeconds(longest, AV_TIME_BASE_Q));
}

// Each message is a round trip to the dialog's thread: only a percentage
// other than the last one sent goes out, so the bar moves as it would with a
// message per packet.
void SendPercent(RunTables& t, int percent)
{
    if (t.progressSent && percent == t.lastProgress)
        return;
    t.progressSent = true;
    t.lastProgress = percent;
    SendMessageW(jobSettings->notifyWindow, WM_CONVERT_PROGRESS, static_cast<WPARAM>(static_cast<unsigned>(percent)),
                 0);
}

void SendProgressNow(RunTables& t)
{
    int64_t position = WholeSeconds(t.outputs[0].muxedEnd, t.output->streams[0]->time_base);
    SendPercent(t, ProgressPercent(position, t.totalSeconds));
}

void SendProgressOfRun(void* tables)
{
    SendProgressNow(*static_cast<RunTables*>(tables));
}

// Packets of output stream 0 that come from an encoder thread are written
// some frames later: the position is taken once the frames handed over so
// far are written, where it would be if this thread encoded them itself.
void SendProgress(RunTables& t)
{
    if (t.outputs[0].encoderThread)
        AfterAudioWritten(t.outputs[0], SendProgressOfRun, &t);
    else
        SendProgressNow(t);
}

// One record per input stream, each still unmapped.
bool MakeInputRecords(RunTables& t, AVFormatContext* input)
{
    t.inputCount = static_cast<int>(input->nb_streams);
    t.inputs = static_cast<InputStreamState*>(av_calloc(t.inputCount ? t.inputCount : 1, sizeof(InputStreamState)));
    if (!t.inputs)
        return false;
    for (int i = 0; i < t.inputCount; ++i) {
        t.inputs[i].stream = input->streams[i];
        t.inputs[i].unmapped = 1;
    }
    return true;
}

// One record per output stream. The video takes the input's video stream
// whose shape the output has (cover art only when there is no other video);
// every other output stream takes the first input stream of its kind not yet
// taken, else the last one of its kind.
bool MapOutputStreams(RunTables& t, AVFormatContext* output, const AVFormatContext* input)
{
    t.outputCount = static_cast<int>(output->nb_streams);
    t.outputs = static_cast<OutputStreamState*>(av_calloc(t.outputCount, sizeof(OutputStreamState)));
    if (!t.outputs)
        return false;
    for (int o = 0; o < t.outputCount; ++o) {
        OutputStreamState& ost = t.outputs[o];
        ost.outputIndex = o;
        ost.stream = output->streams[o];
        ost.encoder = outputEncoders[o];
        AVMediaType type = ost.encoder->codec_type;
        int source = -1;
        if (type == AVMEDIA_TYPE_VIDEO) {
            int video = VideoStreamToConvert(input);
            if (video >= 0 && video < t.inputCount && t.inputs[video].unmapped)
                source = video;
        }
        for (int i = 0; i < t.inputCount && source < 0; ++i)
            if (t.inputs[i].unmapped && t.inputs[i].stream->codecpar->codec_type == type)
                source = i;
        if (source < 0)
            for (int i = t.inputCount - 1; i >= 0 && source < 0; --i)
                if (t.inputs[i].stream->codecpar->codec_type == type)
                    source = i;
        if (source < 0)
            ReportFatalError("Could not find input stream matching output stream");
        t.inputs[source].unmapped = 0;
        ost.sourceIndex = source;
        ost.clockSource = &t.inputs[source];
    }
    return true;
}

// The sample queue and resampler or the scaler of each output stream, and
// the frames and packets the run works with. False when memory ran out.
bool PrepareStreams(RunTables& t)
{
    bool outOfMemory = false;
    for (int o = 0; o < t.outputCount && !outOfMemory; ++o) {
        OutputStreamState& ost = t.outputs[o];
        InputStreamState& ist = t.inputs[ost.sourceIndex];
        if (ost.encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
            PrepareAudio(ost, ist, &outOfMemory);
        } else {
            PrepareVideo(ost, ist, &outOfMemory);
            ost.heldPicture = av_frame_alloc();
            if (!ost.heldPicture)
                outOfMemory = true;
        }
        ost.encodePicture = av_frame_alloc();
        ost.packet = av_packet_alloc();
        if (!ost.encodePicture || !ost.packet)
            outOfMemory = true;
        ost.needsEncoding = 1;
        ist.needsDecoding = 1;
    }
    t.packet = av_packet_alloc();
    return !outOfMemory && t.packet;
}

// The encoders, then the decoders of the input streams that feed them.
void OpenCodecs(RunTables& t)
{
    for (int o = 0; o < t.outputCount; ++o) {
        OutputStreamState& ost = t.outputs[o];
        const AVCodec* encoder = avcodec_find_encoder(ost.encoder->codec_id);
        if (!encoder)
            ReportFatalError("Unsupported codec for output stream");
        if (avcodec_open2(ost.encoder, encoder, nullptr) < 0)
            ReportFatalError("Error while opening codec for output stream - maybe incorrect parameters such as "
                             "bit_rate, rate, width or height");
        // The stream description takes the encoder's headers.
        avcodec_parameters_from_context(ost.stream->codecpar, ost.encoder);
    }
    for (int i = 0; i < t.inputCount; ++i) {
        InputStreamState& ist = t.inputs[i];
        if (!ist.needsDecoding)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(ist.stream->codecpar->codec_id);
        if (!decoder)
            ReportFatalError("Unsupported codec for input stream");
        ist.decoder = avcodec_alloc_context3(decoder);
        ist.decodedFrame = av_frame_alloc();
        if (!ist.decoder || !ist.decodedFrame ||
            avcodec_parameters_to_context(ist.decoder, ist.stream->codecpar) < 0)
            ReportFatalError("Error while opening codec for input stream");
        ist.decoder->thread_count = decoderThreadCount;
        ist.decoder->pkt_timebase = ist.stream->time_base;
        if (avcodec_open2(ist.decoder, decoder, nullptr) < 0)
            ReportFatalError("Error while opening codec for input stream");
    }
}

// Where each input stream is expected to start: unknown for every stream
// when the input's start is moved.
void StartInputClocks(RunTables& t)
{
    for (int i = 0; i < t.inputCount; ++i) {
        InputStreamState& ist = t.inputs[i];
        ist.packetTime = 0;
        ist.frameSyncTime = AV_NOPTS_VALUE;
        if (inputTimeOffset != 0)
            ist.expectedNextTime = AV_NOPTS_VALUE;
        else if (ist.stream->start_time == AV_NOPTS_VALUE)
            ist.expectedNextTime = 0;
        else
            ist.expectedNextTime = av_rescale_q(ist.stream->start_time, ist.stream->time_base, microsecondTimeBase);
    }
    inputReachTime = AV_NOPTS_VALUE;
}

// A jump in the packet's time stamps is closed up: the output goes on
// across it, every stream alike. The packet's time then counts as reached.
void CloseUpTimeStampJump(RunTables& t, const InputStreamState& ist, const AVPacket* packet)
{
    if (packet->dts == AV_NOPTS_VALUE)
        return;
    int64_t time = av_rescale_q(packet->dts, ist.stream->time_base, microsecondTimeBase);
    int64_t reach = inputReachTime != AV_NOPTS_VALUE ? inputReachTime - inputTimeOffset : AV_NOPTS_VALUE;
    int64_t last = ist.packetsSent > 0 ? ist.packetTime : AV_NOPTS_VALUE;
    int64_t delta = TimeStampJump(time, ist.expectedNextTime, last, reach, inputTimeStampsJump != 0);
    if (delta != 0) {
        inputTimeOffset -= delta;
        // Each stream's times move with the offset, so that they stay where
        // they are on the output's clock.
        for (int i = 0; i < t.inputCount; ++i)
            if (t.inputs[i].expectedNextTime != AV_NOPTS_VALUE) {
                t.inputs[i].expectedNextTime += delta;
                t.inputs[i].packetTime += delta;
            }
    }
    if (inputReachTime == AV_NOPTS_VALUE || time + inputTimeOffset > inputReachTime)
        inputReachTime = time + inputTimeOffset;
}

// Reads the input to its end: every packet of a mapped stream goes to the
// packet step, and each one it takes is followed by progress. How the
// reading ended is noted for the end of the job. True when the input was
// read to its end without a failed read.
bool ReadPackets(RunTables& t, AVFormatContext* input)
{
    int readResult;
    while ((readResult = av_read_frame(input, t.packet)) >= 0) {
        int index = t.packet->stream_index;
        if (index >= t.inputCount || t.inputs[index].unmapped) {
            av_packet_unref(t.packet);
            continue;
        }
        InputStreamState& ist = t.inputs[index];
        CloseUpTimeStampJump(t, ist, t.packet);
        if (ProcessInputPacket(&ist, index, t.outputs, t.outputCount, t.packet) == 0)
            SendProgress(t);
        av_packet_unref(t.packet);
    }
    return NoteInputEnd(readResult);
}

// The end of the input: the decoders give what they hold and the encoders
// are drained; the trailer is written and the codecs are closed. An input
// read to its end is then converted whole: the bar ends full.
void FinishOutput(RunTables& t, bool readWhole)
{
    for (int i = 0; i < t.inputCount; ++i)
        if (t.inputs[i].needsDecoding)
            ProcessInputPacket(&t.inputs[i], i, t.outputs, t.outputCount, nullptr);
    // A video that gave no picture at all could never be scaled.
    for (int o = 0; o < t.outputCount; ++o)
        if (t.outputs[o].scalerAwaitsPicture)
            ReportFatalError("Cannot get resampling context");
    // The pictures a threaded decoder still held came out in the flush.
    if (t.progressSent)
        SendProgress(t);
    // Without its trailer (the index) the file plays nowhere.
    if (av_write_trailer(t.output) < 0)
        ReportOutputWriteFailure();
    if (readWhole)
        SendPercent(t, 100);
    // No encoder thread may still hold its encoder when it closes.
    for (int o = 0; o < t.outputCount; ++o)
        StopAudioEncoderThread(t.outputs[o]);
    for (int o = 0; o < t.outputCount; ++o) {
        avcodec_free_context(&outputEncoders[o]);
        t.outputs[o].encoder = nullptr;
    }
}

} // namespace

int RunTranscode(AVFormatContext* output, AVFormatContext* input)
{
    RunTables t;
    t.output = output;
    if (!MakeInputRecords(t, input))
        return Fail(t, memoryFailureText);
    if (output->nb_streams == 0)
        ReportFatalError("Output file does not contain any stream");
    if (!MapOutputStreams(t, output, input) || !PrepareStreams(t))
        return Fail(t, memoryFailureText);
    OpenCodecs(t);
    t.totalSeconds = ProgressTotalSeconds(t, input);
    StartInputClocks(t);
    CopyMetadata(output, input);

    if (avformat_write_header(output, nullptr) < 0) {
        fprintf(stderr, "Could not write header for output file #%d (incorrect codec parameters ?)\n", 0);
        return Fail(t, headerFailureText);
    }
    bool readWhole = ReadPackets(t, input);
    FinishOutput(t, readWhole);
    Release(t);
    return 0;
}

} // namespace engine
