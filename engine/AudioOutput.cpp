#include "AudioOutput.h"

#include "AudioEncoderThread.h"
#include "EngineState.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace engine {

bool SendQueuedAudio(OutputStreamState& ost, int sampleCount)
{
    AVCodecContext* enc = ost.encoder;
    AVFrame* frame = ost.encoderThread ? AudioFrameToFill(ost) : ost.encodePicture;
    size_t bytes = static_cast<size_t>(sampleCount) * 2 * enc->ch_layout.nb_channels;
    // The frame keeps its planes from one frame to the next; it gets new ones
    // only for another frame size or while the encoder still holds them.
    if (!frame->buf[0] || frame->nb_samples != sampleCount) {
        av_frame_unref(frame);
        frame->nb_samples = sampleCount;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
            av_frame_unref(frame);
            return false;
        }
    } else if (av_frame_make_writable(frame) < 0) {
        return false;
    }
    if (av_fifo_read(ost.sampleFifo, frame->data[0], bytes) < 0)
        return false;
    // Samples are counted on the encoder's clock, one tick a sample.
    frame->pts = ost.outputPosition;
    ost.outputPosition += sampleCount;
    if (ost.encoderThread) {
        HandOverAudioFrame(ost);
        return true;
    }
    if (avcodec_send_frame(enc, frame) < 0)
        return true;
    while (avcodec_receive_packet(enc, ost.packet) >= 0) {
        ost.packet->flags |= AV_PKT_FLAG_KEY;
        WriteEncodedPacket(ost, ost.packet);
    }
    return true;
}

// Encodes every whole frame waiting in the stream's queue.
static void EncodeQueuedFrames(OutputStreamState& ost)
{
    int frameSamples = ost.encoder->frame_size;
    size_t frameBytes = static_cast<size_t>(frameSamples) * 2 * ost.encoder->ch_layout.nb_channels;
    while (av_fifo_can_read(ost.sampleFifo) >= frameBytes && SendQueuedAudio(ost, frameSamples)) {
    }
}

// Converts samples (none: the resampler's held-back tail) and queues the
// result, pulling from the resampler for as long as it fills the room it is
// given; encodes every whole frame on the way.
static void ResampleIntoQueue(OutputStreamState& ost, const uint8_t* samples, int sampleCount)
{
    int outSampleBytes = 2 * ost.encoder->ch_layout.nb_channels;
    const uint8_t* in = samples;
    bool flush = !samples;
    for (;;) {
        size_t room = av_fifo_can_write(ost.sampleFifo);
        if (room > RESAMPLE_BUFFER_SIZE)
            room = RESAMPLE_BUFFER_SIZE;
        int roomSamples = static_cast<int>(room / outSampleBytes);
        if (roomSamples <= 0)
            return;
        uint8_t* out = resampleBuffer;
        // Without input the resampler gives out its tail; with a count of 0
        // it only gives what it still holds from earlier input.
        int converted = swr_convert(ost.resampler, &out, roomSamples, flush ? nullptr : &in, sampleCount);
        flush = false;
        sampleCount = 0;
        if (converted <= 0 || av_fifo_write(ost.sampleFifo, resampleBuffer,
                                            static_cast<size_t>(converted) * outSampleBytes) < 0)
            return;
        EncodeQueuedFrames(ost);
        if (converted < roomSamples)
            return;
    }
}

// Queues a chunk (the input stream's rate and channels) and encodes every
// whole frame on the way.
static void QueueChunk(OutputStreamState& ost, const uint8_t* samples, int bytes)
{
    if (!ost.resamplingNeeded) {
        // Queued in parts that fit the queue's free room.
        while (bytes > 0) {
            size_t part = av_fifo_can_write(ost.sampleFifo);
            if (part > static_cast<size_t>(bytes))
                part = bytes;
            if (part == 0 || av_fifo_write(ost.sampleFifo, samples, part) < 0)
                return;
            samples += part;
            bytes -= static_cast<int>(part);
            EncodeQueuedFrames(ost);
        }
        return;
    }

    // The resampler keeps what does not fit resampleBuffer and the queue's
    // free room and gives it out on the next pulls. (An estimate of the output
    // beforehand would count the resampler's delay, half its filter in input
    // samples: at a rate of a few hertz, several seconds of output.)
    ResampleIntoQueue(ost, samples, bytes / (2 * ost.resamplerInputChannels));
}

// Sound that begins more than this after the end of what is queued gets
// silence before it; sound that begins more than this before it (one AMR-NB
// frame) loses what overlaps. Smaller steps are the jitter of time stamps.
static const int64_t GAP_LIMIT = 10000;     // microseconds
static const int64_t OVERLAP_LIMIT = 20000; // microseconds

static const uint8_t silence[16384] = {};

int64_t QueuedAudioEnd(const OutputStreamState& ost)
{
    const AVCodecContext* enc = ost.encoder;
    int64_t end = ost.outputPosition +
                  static_cast<int64_t>(av_fifo_can_read(ost.sampleFifo) / (2 * enc->ch_layout.nb_channels));
    if (ost.resamplingNeeded && ost.resampler)
        end += swr_get_delay(ost.resampler, enc->sample_rate);
    return end;
}

// Queues silence for a number of samples at the encoder's rate. It goes the
// way of the sound (through the resampler), after what it still holds.
static void QueueSilence(OutputStreamState& ost, int inputRate, int inputChannels, int64_t samples)
{
    int64_t left = av_rescale(samples, inputRate, ost.encoder->sample_rate);
    int64_t piece = sizeof silence / (2 * inputChannels);
    while (left > 0) {
        int64_t count = left < piece ? left : piece;
        QueueChunk(ost, silence, static_cast<int>(count * 2 * inputChannels));
        left -= count;
    }
}

void EncodeAudioChunk(AVFormatContext*, OutputStreamState* ost, InputStreamState* ist, const uint8_t* samples,
                      int bytes)
{
    if (!resampleBuffer)
        resampleBuffer = static_cast<uint8_t*>(av_malloc(RESAMPLE_BUFFER_SIZE));
    if (!resampleBuffer)
        return;
    const AVCodecContext* enc = ost->encoder;
    int outSampleBytes = 2 * enc->ch_layout.nb_channels;
    size_t frameBytes = static_cast<size_t>(enc->frame_size) * outSampleBytes;
    if (frameBytes == 0 || frameBytes > RESAMPLE_BUFFER_SIZE)
        return;

    // The chunk goes where its time stamp puts it, after the stream's time
    // stamp jumps are closed up: silence fills a gap before it, and what
    // overlaps the sound already queued is dropped.
    if (ist && ist->frameSyncTime != AV_NOPTS_VALUE) {
        int inputRate = ost->resamplingNeeded ? ist->converterRate : enc->sample_rate;
        int inputChannels = ost->resamplingNeeded ? ost->resamplerInputChannels : enc->ch_layout.nb_channels;
        int64_t queued = QueuedAudioEnd(*ost);
        int64_t time = StreamSyncTime(*ost, ist->frameSyncTime, av_rescale(queued, 1000000, enc->sample_rate));
        int64_t gap = av_rescale(time, enc->sample_rate, 1000000) - queued;
        if (gap > av_rescale(GAP_LIMIT, enc->sample_rate, 1000000) && inputRate > 0) {
            QueueSilence(*ost, inputRate, inputChannels, gap);
        } else if (gap < -av_rescale(OVERLAP_LIMIT, enc->sample_rate, 1000000)) {
            int64_t drop = av_rescale(-gap, inputRate, enc->sample_rate) * 2 * inputChannels;
            if (drop >= bytes)
                return;
            samples += drop;
            bytes -= static_cast<int>(drop);
        }
    }
    QueueChunk(*ost, samples, bytes);
}

void FlushResampler(OutputStreamState& ost)
{
    if (ost.resamplingNeeded && ost.resampler && resampleBuffer)
        ResampleIntoQueue(ost, nullptr, 0);
}

} // namespace engine
