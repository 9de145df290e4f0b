#include "AudioOutput.h"

#include "EngineState.h"

namespace engine {

bool SendQueuedAudio(OutputStreamState& ost, int sampleCount)
{
    AVCodecContext* enc = ost.encoder;
    AVFrame* frame = ost.encodePicture;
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

void EncodeAudioChunk(AVFormatContext*, OutputStreamState* ost, InputStreamState*, const uint8_t* samples,
                      int bytes)
{
    if (!resampleBuffer)
        resampleBuffer = static_cast<uint8_t*>(av_malloc(RESAMPLE_BUFFER_SIZE));
    if (!resampleBuffer)
        return;
    int outSampleBytes = 2 * ost->encoder->ch_layout.nb_channels;
    size_t frameBytes = static_cast<size_t>(ost->encoder->frame_size) * outSampleBytes;
    if (frameBytes == 0 || frameBytes > RESAMPLE_BUFFER_SIZE)
        return;

    if (!ost->resamplingNeeded) {
        // Queued in parts that fit the queue's free room.
        while (bytes > 0) {
            size_t part = av_fifo_can_write(ost->sampleFifo);
            if (part > static_cast<size_t>(bytes))
                part = bytes;
            if (part == 0 || av_fifo_write(ost->sampleFifo, samples, part) < 0)
                return;
            samples += part;
            bytes -= static_cast<int>(part);
            EncodeQueuedFrames(*ost);
        }
        return;
    }

    // Converted in parts whose result fits both resampleBuffer and the queue.
    int inSampleBytes = 2 * ost->resamplerInputChannels;
    int remaining = bytes / inSampleBytes;
    while (remaining > 0) {
        size_t room = av_fifo_can_write(ost->sampleFifo);
        if (room > RESAMPLE_BUFFER_SIZE)
            room = RESAMPLE_BUFFER_SIZE;
        int roomSamples = static_cast<int>(room / outSampleBytes);
        int part = remaining;
        while (part > 1 && swr_get_out_samples(ost->resampler, part) > roomSamples)
            part /= 2;
        if (roomSamples <= 0 || swr_get_out_samples(ost->resampler, part) > roomSamples)
            return;
        uint8_t* out = resampleBuffer;
        int converted = swr_convert(ost->resampler, &out, roomSamples, &samples, part);
        if (converted < 0)
            return;
        if (converted > 0 && av_fifo_write(ost->sampleFifo, resampleBuffer,
                                           static_cast<size_t>(converted) * outSampleBytes) < 0)
            return;
        samples += static_cast<size_t>(part) * inSampleBytes;
        remaining -= part;
        EncodeQueuedFrames(*ost);
    }
}

} // namespace engine
