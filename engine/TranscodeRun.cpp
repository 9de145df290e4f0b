#include "TranscodeRun.h"

#include "AudioEncoderThread.h"
#include "ConversionJob.h"
#include "EngineState.h"
#include "FatalError.h"
#include "OutputFile.h"
#include "PacketDecoding.h"
#include "VideoOutput.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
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
    return static_cast<int>(static_cast<int64_t>(percent));
}

int64_t DiscontinuityDelta(int64_t packetTime, int64_t expectedNextTime)
{
    int64_t delta = packetTime - expectedNextTime;
    return llabs(delta) > 10000000 ? delta : 0;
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
    int64_t duration = packet->duration;
    if (duration <= 0)
        duration = enc->codec_type == AVMEDIA_TYPE_VIDEO ? 1 : enc->frame_size;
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
    ost.scalingNeeded = par->width != enc->width || par->height != enc->height || par->format != enc->pix_fmt;
    // A size the encoder cannot take is reported when the encoder opens.
    if (ost.scalingNeeded && enc->width > 0 && enc->height > 0) {
        if (!AllocateScaledPicture(ost)) {
            *outOfMemory = true;
            return;
        }
        // A source whose format probing could not tell (an unknown codec)
        // cannot be scaled; the scaler library would stop the process.
        AVPixelFormat source = static_cast<AVPixelFormat>(par->format);
        if (source != AV_PIX_FMT_NONE && sws_isSupportedInput(source) && sws_isSupportedOutput(enc->pix_fmt) &&
            par->width > 0 && par->height > 0)
            ost.scaler = sws_getContext(par->width, par->height, source, enc->width, enc->height, enc->pix_fmt,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!ost.scaler)
            ReportFatalError("Cannot get resampling context");
        ost.scalerSourceWidth = par->width;
        ost.scalerSourceHeight = par->height;
        ost.scalerSourceFormat = par->format;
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

// The whole seconds that progress is measured against: the first input
// stream's duration, or the file's when that stream states none (Matroska,
// elementary streams); 0 when neither is known.
double ProgressTotalSeconds(const AVFormatContext* input)
{
    const AVStream* first = input->streams[0];
    if (first->duration != AV_NOPTS_VALUE)
        return static_cast<double>(WholeSeconds(first->duration, first->time_base));
    if (input->duration != AV_NOPTS_VALUE)
        return static_cast<double>(WholeSeconds(input->duration, AV_TIME_BASE_Q));
    return 0.0;
}

// Each message is a round trip to the dialog's thread: only a percentage
// other than the last one sent goes out, so the bar moves as it would with a
// message per packet.
void SendProgressNow(RunTables& t)
{
    int64_t position = WholeSeconds(t.outputs[0].muxedEnd, t.output->streams[0]->time_base);
    int percent = ProgressPercent(position, t.totalSeconds);
    if (t.progressSent && percent == t.lastProgress)
        return;
    t.progressSent = true;
    t.lastProgress = percent;
    SendMessageW(jobSettings->notifyWindow, WM_CONVERT_PROGRESS, static_cast<WPARAM>(static_cast<unsigned>(percent)),
                 0);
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

} // namespace

int RunTranscode(AVFormatContext* output, AVFormatContext* input)
{
    RunTables t;

    t.inputCount = static_cast<int>(input->nb_streams);
    t.inputs = static_cast<InputStreamState*>(av_calloc(t.inputCount ? t.inputCount : 1, sizeof(InputStreamState)));
    if (!t.inputs)
        return Fail(t, memoryFailureText);
    for (int i = 0; i < t.inputCount; ++i) {
        t.inputs[i].stream = input->streams[i];
        t.inputs[i].unmapped = 1;
    }

    if (output->nb_streams == 0)
        ReportFatalError("Output file does not contain any stream");

    t.outputCount = static_cast<int>(output->nb_streams);
    t.outputs = static_cast<OutputStreamState*>(av_calloc(t.outputCount, sizeof(OutputStreamState)));
    if (!t.outputs)
        return Fail(t, memoryFailureText);

    // Each output stream takes the first input stream of its kind not yet
    // taken, else the last one of its kind.
    for (int o = 0; o < t.outputCount; ++o) {
        OutputStreamState& ost = t.outputs[o];
        ost.outputIndex = o;
        ost.stream = output->streams[o];
        ost.encoder = outputEncoders[o];
        AVMediaType type = ost.encoder->codec_type;
        int source = -1;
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

    bool outOfMemory = false;
    for (int o = 0; o < t.outputCount && !outOfMemory; ++o) {
        OutputStreamState& ost = t.outputs[o];
        InputStreamState& ist = t.inputs[ost.sourceIndex];
        if (ost.encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            PrepareAudio(ost, ist, &outOfMemory);
        else
            PrepareVideo(ost, ist, &outOfMemory);
        ost.encodePicture = av_frame_alloc();
        ost.packet = av_packet_alloc();
        if (!ost.encodePicture || !ost.packet)
            outOfMemory = true;
        ost.needsEncoding = 1;
        ist.needsDecoding = 1;
    }
    t.packet = av_packet_alloc();
    if (outOfMemory || !t.packet)
        return Fail(t, memoryFailureText);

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

    t.output = output;
    t.totalSeconds = ProgressTotalSeconds(input);

    for (int i = 0; i < t.inputCount; ++i) {
        InputStreamState& ist = t.inputs[i];
        ist.packetTime = 0;
        ist.pictureSyncTime = AV_NOPTS_VALUE;
        if (inputTimeOffset != 0)
            ist.expectedNextTime = AV_NOPTS_VALUE;
        else if (ist.stream->start_time == AV_NOPTS_VALUE)
            ist.expectedNextTime = 0;
        else
            ist.expectedNextTime = av_rescale_q(ist.stream->start_time, ist.stream->time_base, microsecondTimeBase);
    }

    CopyMetadata(output, input);

    if (avformat_write_header(output, nullptr) < 0) {
        fprintf(stderr, "Could not write header for output file #%d (incorrect codec parameters ?)\n", 0);
        return Fail(t, headerFailureText);
    }

    while (av_read_frame(input, t.packet) >= 0) {
        int index = t.packet->stream_index;
        if (index >= t.inputCount || t.inputs[index].unmapped) {
            av_packet_unref(t.packet);
            continue;
        }
        InputStreamState& ist = t.inputs[index];
        if (t.packet->dts != AV_NOPTS_VALUE && ist.expectedNextTime != AV_NOPTS_VALUE) {
            int64_t time = av_rescale_q(t.packet->dts, ist.stream->time_base, microsecondTimeBase);
            int64_t delta = DiscontinuityDelta(time, ist.expectedNextTime);
            if (delta != 0) {
                inputTimeOffset -= delta;
                for (int i = 0; i < t.inputCount; ++i)
                    if (t.inputs[i].expectedNextTime != AV_NOPTS_VALUE)
                        t.inputs[i].expectedNextTime += delta;
            }
        }
        if (ProcessInputPacket(&ist, index, t.outputs, t.outputCount, t.packet) == 0)
            SendProgress(t);
        av_packet_unref(t.packet);
    }

    for (int i = 0; i < t.inputCount; ++i)
        if (t.inputs[i].needsDecoding)
            ProcessInputPacket(&t.inputs[i], i, t.outputs, t.outputCount, nullptr);
    // The pictures a threaded decoder still held came out in the flush.
    if (t.progressSent)
        SendProgress(t);
    // Without its trailer (the index) the file plays nowhere.
    if (av_write_trailer(output) < 0)
        ReportOutputWriteFailure();
    for (int o = 0; o < t.outputCount; ++o)
        avcodec_close(t.outputs[o].encoder);
    Release(t);
    return 0;
}

} // namespace engine
