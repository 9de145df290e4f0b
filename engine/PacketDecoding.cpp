#include "PacketDecoding.h"

#include "AudioEncoderThread.h"
#include "AudioOutput.h"
#include "EngineState.h"
#include "VideoOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace engine {

enum { MIN_DECODED_SAMPLES_SIZE = 192000 };

int64_t FrameDurationMicroseconds(AVRational frameRate)
{
    if (frameRate.num <= 0 || frameRate.den <= 0)
        return 0;
    return 1000000LL * frameRate.den / frameRate.num;
}

int64_t SampleBytesDuration(int bytes, int sampleRate, int channels)
{
    int perSecond = sampleRate * channels;
    if (perSecond <= 0)
        return 0;
    return 500000LL * bytes / perSecond;
}

static void Advance(int64_t* time, int64_t amount)
{
    // An unknown time stays unknown until a packet brings one.
    if (*time != AV_NOPTS_VALUE)
        *time += amount;
}

static bool EnsureDecodedSamples(int64_t needed)
{
    if (needed > INT32_MAX)
        return false;
    if (needed < MIN_DECODED_SAMPLES_SIZE)
        needed = MIN_DECODED_SAMPLES_SIZE;
    void* grown = av_fast_realloc(decodedSamples, &decodedSamplesSize, static_cast<size_t>(needed));
    if (!grown)
        return false;
    decodedSamples = static_cast<uint8_t*>(grown);
    return true;
}

// Puts a decoded audio frame into decodedSamples as interleaved signed 16-bit
// at the stream's probed rate and channel layout. Returns the byte count, 0
// when nothing came out, or -1 on failure; *held is how long (microseconds)
// the converter held back of the frames before, which comes out first.
static int DecodedChunk(InputStreamState* ist, const AVFrame* frame, int packetSize, int64_t* held)
{
    *held = 0;
    int channels = ist->converterLayout.nb_channels;
    bool direct = frame->format == AV_SAMPLE_FMT_S16 && frame->ch_layout.nb_channels == channels &&
                  frame->sample_rate == ist->converterRate;
    if (direct) {
        int64_t bytes = static_cast<int64_t>(frame->nb_samples) * 2 * channels;
        if (!EnsureDecodedSamples(bytes > packetSize ? bytes : packetSize))
            return -1;
        memcpy(decodedSamples, frame->data[0], static_cast<size_t>(bytes));
        return static_cast<int>(bytes);
    }

    bool sameInput = ist->sampleConverter && ist->converterFormat == frame->format &&
                     av_channel_layout_compare(&ist->converterSourceLayout, &frame->ch_layout) == 0 &&
                     ist->converterSourceRate == frame->sample_rate;
    if (!sameInput) {
        swr_free(&ist->sampleConverter);
        av_channel_layout_uninit(&ist->converterSourceLayout);
        if (av_channel_layout_copy(&ist->converterSourceLayout, &frame->ch_layout) < 0)
            return -1;
        if (ist->converterSourceLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&ist->converterSourceLayout, ist->converterSourceLayout.nb_channels);
        if (swr_alloc_set_opts2(&ist->sampleConverter, &ist->converterLayout, AV_SAMPLE_FMT_S16,
                                ist->converterRate, &ist->converterSourceLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(ist->sampleConverter) < 0) {
            swr_free(&ist->sampleConverter);
            return -1;
        }
        ist->converterFormat = frame->format;
        ist->converterSourceRate = frame->sample_rate;
    }
    *held = swr_get_delay(ist->sampleConverter, 1000000);
    int capacity = swr_get_out_samples(ist->sampleConverter, frame->nb_samples);
    if (capacity < 0)
        return -1;
    int64_t bytes = static_cast<int64_t>(capacity) * 2 * channels;
    if (!EnsureDecodedSamples(bytes > packetSize ? bytes : packetSize))
        return -1;
    uint8_t* out = decodedSamples;
    int samples = swr_convert(ist->sampleConverter, &out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples < 0)
        return -1;
    return samples * 2 * channels;
}

static int64_t WrappingSum(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Keeps the input time offset a packet is read with and its duration, by its
// time stamps.
static void RememberPacketOffset(InputStreamState* ist, const AVPacket* packet)
{
    PacketOffset& kept = ist->recentPackets[ist->packetsSent++ % RECENT_PACKETS];
    kept.pts = packet->pts;
    kept.dts = packet->dts;
    kept.offset = inputTimeOffset;
    kept.duration = packet->duration;
}

// The kept packet a picture or sound came from, found by the time stamp the
// decoder gave it: the packet's pts, or its dts when the input has no pts;
// nullptr when the packet is no longer kept.
static const PacketOffset* KeptPacket(const InputStreamState* ist, int64_t timeStamp)
{
    uint64_t kept = ist->packetsSent < RECENT_PACKETS ? ist->packetsSent : RECENT_PACKETS;
    for (int field = 0; field < 2; ++field)
        for (uint64_t i = 1; i <= kept; ++i) {
            const PacketOffset& p = ist->recentPackets[(ist->packetsSent - i) % RECENT_PACKETS];
            if ((field == 0 ? p.pts : p.dts) == timeStamp)
                return &p;
        }
    return nullptr;
}

// The input time offset a kept packet was read with; the offset of now for
// a packet no longer kept (nullptr).
static int64_t OffsetOf(const PacketOffset* packet)
{
    return packet ? packet->offset : inputTimeOffset;
}

int64_t PacketTimeOffset(const InputStreamState* ist, int64_t timeStamp)
{
    return OffsetOf(KeptPacket(ist, timeStamp));
}

// Where a time stamp of the stream lies on the output's clock: its own time
// plus the input time offset its packet (KeptPacket) was read with. A decoder
// that works on several pictures at once gives each out some packets after
// its own, perhaps after a time jump that changed the offset.
static int64_t SyncTimeOf(const InputStreamState* ist, const PacketOffset* packet, int64_t stamp)
{
    return WrappingSum(OffsetOf(packet), av_rescale_q(stamp, ist->stream->time_base, microsecondTimeBase));
}

// Where a picture with this time stamp, from this kept packet, begins on the
// output's clock. A picture without a time stamp follows the one before it
// by a frame; the first one takes the packet time.
static int64_t PictureSyncTime(const InputStreamState* ist, int64_t stamp, const PacketOffset* packet,
                               int64_t frameDuration)
{
    if (stamp != AV_NOPTS_VALUE)
        return SyncTimeOf(ist, packet, stamp);
    if (ist->frameSyncTime != AV_NOPTS_VALUE)
        return WrappingSum(ist->frameSyncTime, frameDuration);
    return WrappingSum(inputTimeOffset, ist->packetTime);
}

// How long a picture from this kept packet lasts: the packet's duration
// where the input gives one, else a frame at the stream's frame rate (0 when
// neither is known).
static int64_t PictureDuration(const InputStreamState* ist, const PacketOffset* packet, int64_t frameDuration)
{
    if (packet && packet->duration > 0)
        return av_rescale_q(packet->duration, ist->stream->time_base, microsecondTimeBase);
    return frameDuration;
}

static void HandOnAudio(InputStreamState* ist, int inputIndex, OutputStreamState* outputStreams,
                        int outputCount, int bytes)
{
    for (int i = 0; i < outputCount; ++i) {
        OutputStreamState& ost = outputStreams[i];
        if (ost.sourceIndex == inputIndex && ost.encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            EncodeAudioChunk(outputContext, &ost, ist, decodedSamples, bytes);
    }
}

static void HandOnPicture(const AVFrame* picture, int inputIndex, OutputStreamState* outputStreams,
                          int outputCount)
{
    for (int i = 0; i < outputCount; ++i) {
        OutputStreamState& ost = outputStreams[i];
        if (ost.sourceIndex == inputIndex && ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            EncodeVideoPicture(outputContext, &ost, picture);
    }
}

// Collects what the encoder still holds and writes it.
static void DrainEncoder(OutputStreamState& ost)
{
    AVCodecContext* enc = ost.encoder;
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
        FlushResampler(ost);
        size_t held = av_fifo_can_read(ost.sampleFifo);
        int channels = enc->ch_layout.nb_channels;
        if (held > 0 && channels > 0 && (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            SendQueuedAudio(ost, static_cast<int>(held / (2 * channels)));
        if (ost.encoderThread) {
            DrainAudioEncoderThread(ost);
            return;
        }
    } else {
        EncodeLastPicture(&ost);
    }
    if (avcodec_send_frame(enc, nullptr) < 0)
        return;
    int r;
    while ((r = avcodec_receive_packet(enc, ost.packet)) >= 0) {
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO)
            ost.packet->flags |= AV_PKT_FLAG_KEY;
        WriteEncodedPacket(ost, ost.packet);
    }
}

int ProcessInputPacket(InputStreamState* ist, int inputIndex, OutputStreamState* outputStreams,
                       int outputCount, const AVPacket* packet)
{
    AVCodecContext* dec = ist->decoder;
    if (packet) {
        if (packet->dts != AV_NOPTS_VALUE) {
            int64_t t = av_rescale_q(packet->dts, ist->stream->time_base, microsecondTimeBase);
            ist->packetTime = t;
            ist->expectedNextTime = t;
        }
        if (packet->size <= 0)
            return 0;
    } else {
        ist->packetTime = ist->expectedNextTime;
    }

    if (packet)
        RememberPacketOffset(ist, packet);
    // A decode error costs only the picture or audio frame it damaged: what
    // the decoder still holds is received all the same (a decoder working on
    // several pictures at once reports an error some packets late, and at
    // the end of the input in the middle of the pictures it gives up), and
    // the encoders are drained whatever happened.
    bool failed = false;
    int r = avcodec_send_packet(dec, packet);
    if (r < 0 && r != AVERROR_EOF)
        failed = true;
    AVFrame* frame = ist->decodedFrame;
    for (;;) {
        r = avcodec_receive_frame(dec, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        // The library ends a drain that keeps failing with the end of the
        // stream, so this loop ends too.
        if (r < 0) {
            failed = true;
            continue;
        }
        if (dec->codec_type == AVMEDIA_TYPE_AUDIO) {
            // The sound's own time stamp places it; what the converter still
            // held from the frames before comes out first.
            int64_t stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            int64_t held;
            int bytes = DecodedChunk(ist, frame, packet ? packet->size : 0, &held);
            av_frame_unref(frame);
            ist->frameSyncTime =
                stamp != AV_NOPTS_VALUE ? SyncTimeOf(ist, KeptPacket(ist, stamp), stamp) - held : AV_NOPTS_VALUE;
            if (bytes < 0)
                failed = true;
            if (bytes <= 0)
                continue;
            Advance(&ist->expectedNextTime,
                    SampleBytesDuration(bytes, ist->converterRate, ist->converterLayout.nb_channels));
            HandOnAudio(ist, inputIndex, outputStreams, outputCount, bytes);
        } else {
            // Pictures the decoder gives up at the end follow one another
            // on the stream's clock.
            if (!packet)
                ist->packetTime = ist->expectedNextTime;
            AVRational rate = dec->framerate.num > 0 ? dec->framerate : ist->stream->avg_frame_rate;
            int64_t frameDuration = FrameDurationMicroseconds(rate);
            // The picture's packet, found once for its time and its duration.
            int64_t stamp = frame->best_effort_timestamp;
            const PacketOffset* kept = stamp != AV_NOPTS_VALUE ? KeptPacket(ist, stamp) : nullptr;
            ist->frameSyncTime = PictureSyncTime(ist, stamp, kept, frameDuration);
            ist->frameDuration = PictureDuration(ist, kept, frameDuration);
            Advance(&ist->expectedNextTime, frameDuration);
            HandOnPicture(frame, inputIndex, outputStreams, outputCount);
            av_frame_unref(frame);
        }
    }

    if (!packet) {
        for (int i = 0; i < outputCount; ++i)
            if (outputStreams[i].sourceIndex == inputIndex)
                DrainEncoder(outputStreams[i]);
    }
    return failed ? -1 : 0;
}

} // namespace engine
