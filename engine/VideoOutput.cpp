#include "VideoOutput.h"

#include "EngineState.h"
#include "FatalError.h"
#include "PictureTurn.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace engine {

// A picture this close before an output frame's instant counts as on screen
// at it: the rounding of time stamps to a container's time base (a
// millisecond in Matroska) does not move it a frame later.
static const int64_t ON_SCREEN_TOLERANCE = 1000;

int64_t FirstFrameShowing(int64_t syncTime, AVRational frame)
{
    return av_rescale_q_rnd(syncTime - ON_SCREEN_TOLERANCE, microsecondTimeBase, frame, AV_ROUND_UP);
}

int64_t PictureStart(OutputStreamState& ost, int64_t syncTime)
{
    // The stream is expected to go on where the held picture ends, or at
    // the next output position when that lies beyond.
    int64_t next = av_rescale_q(ost.outputPosition, ost.encoder->time_base, microsecondTimeBase);
    int64_t expected = ost.heldPicture->buf[0] && ost.heldEnd > next ? ost.heldEnd : next;
    return StreamSyncTime(ost, syncTime, expected);
}

// Gives *picture planes of a size and format: the same planes when they fit
// and the encoder holds none of them, else new ones. False without memory.
static bool EnsurePicture(AVFrame** picture, int width, int height, int format)
{
    AVFrame* frame = *picture;
    if (frame && frame->width == width && frame->height == height && frame->format == format)
        return av_frame_make_writable(frame) >= 0;
    av_frame_free(picture);
    frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return false;
    }
    *picture = frame;
    return true;
}

bool AllocateScaledPicture(OutputStreamState& ost)
{
    return ost.scaledPicture ||
           EnsurePicture(&ost.scaledPicture, ost.encoder->width, ost.encoder->height, ost.encoder->pix_fmt);
}

// Makes the scaler fit a picture's size and format and the size it is scaled
// to, in the encoder's format.
static void PrepareScaler(OutputStreamState& ost, const AVFrame* picture, int width, int height)
{
    if (ost.scaler && picture->width == ost.scalerSourceWidth && picture->height == ost.scalerSourceHeight &&
        picture->format == ost.scalerSourceFormat && width == ost.scalerTargetWidth &&
        height == ost.scalerTargetHeight)
        return;
    AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
    if (!sws_isSupportedInput(format))
        ReportFatalError("Cannot get resampling context");
    ost.scaler = sws_getCachedContext(ost.scaler, picture->width, picture->height, format, width, height,
                                      ost.encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!ost.scaler)
        ReportFatalError("Cannot get resampling context");
    ost.scalerSourceWidth = picture->width;
    ost.scalerSourceHeight = picture->height;
    ost.scalerSourceFormat = picture->format;
    ost.scalerTargetWidth = width;
    ost.scalerTargetHeight = height;
}

// The picture in the encoder's format at a size: itself when it is so
// already, else scaled into the stream's scaled picture; nullptr without
// memory.
static const AVFrame* Scaled(OutputStreamState& ost, const AVFrame* picture, int width, int height)
{
    ost.scalingNeeded = picture->width != width || picture->height != height || picture->format != ost.encoder->pix_fmt;
    if (!ost.scalingNeeded)
        return picture;
    PrepareScaler(ost, picture, width, height);
    // The encoder may still hold the last scaled picture; then it gets
    // planes of its own.
    if (!EnsurePicture(&ost.scaledPicture, width, height, ost.encoder->pix_fmt))
        return nullptr;
    sws_scale(ost.scaler, picture->data, picture->linesize, 0, ost.scalerSourceHeight, ost.scaledPicture->data,
              ost.scaledPicture->linesize);
    return ost.scaledPicture;
}

// The picture turned upright into the stream's turned picture; nullptr
// without memory.
static const AVFrame* Turned(OutputStreamState& ost, const AVFrame* picture)
{
    bool across = ost.quarterTurns % 2 == 1;
    if (!EnsurePicture(&ost.turnedPicture, across ? picture->height : picture->width,
                       across ? picture->width : picture->height, picture->format))
        return nullptr;
    TurnPicture(picture, ost.turnedPicture, ost.quarterTurns);
    return ost.turnedPicture;
}

// The picture as the encoder takes it: upright, in its size and format. Of
// the decoded picture and the output picture, the one with fewer pixels is
// turned; the decoded one only when it is in the encoder's format already.
static const AVFrame* PictureToEncode(OutputStreamState& ost, const AVFrame* picture)
{
    const AVCodecContext* enc = ost.encoder;
    if (ost.quarterTurns == 0)
        return Scaled(ost, picture, enc->width, enc->height);
    if (picture->format == enc->pix_fmt &&
        static_cast<int64_t>(picture->width) * picture->height <= static_cast<int64_t>(enc->width) * enc->height) {
        const AVFrame* turned = Turned(ost, picture);
        return turned ? Scaled(ost, turned, enc->width, enc->height) : nullptr;
    }
    bool across = ost.quarterTurns % 2 == 1;
    const AVFrame* scaled =
        Scaled(ost, picture, across ? enc->height : enc->width, across ? enc->width : enc->height);
    return scaled ? Turned(ost, scaled) : nullptr;
}

// Encodes the held picture for each output frame from the next output
// position up to (not including) the frame given; none when that is not
// ahead. The picture is scaled once for all of them.
static void EncodeHeldPicture(OutputStreamState* ost, int64_t untilFrame)
{
    AVCodecContext* enc = ost->encoder;
    const AVFrame* picture = ost->heldPicture;
    int64_t count = untilFrame - ost->outputPosition;
    if (count <= 0)
        return;
    const AVFrame* source = PictureToEncode(*ost, picture);
    if (!source)
        return;

    for (int64_t i = 0; i < count; ++i) {
        AVFrame* frame = ost->encodePicture;
        if (av_frame_ref(frame, source) < 0)
            return;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
        frame->flags = (frame->flags & ~AV_FRAME_FLAG_INTERLACED) | (picture->flags & AV_FRAME_FLAG_INTERLACED);
#else
        frame->interlaced_frame = picture->interlaced_frame;
#endif
        frame->quality = 0;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->pts = ost->outputPosition;
        int r = avcodec_send_frame(enc, frame);
        av_frame_unref(frame);
        if (r < 0)
            ReportFatalError("Video encoding failed");
        while ((r = avcodec_receive_packet(enc, ost->packet)) >= 0)
            WriteEncodedPacket(*ost, ost->packet);
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            ReportFatalError("Video encoding failed");
        ost->outputPosition++;
    }
}

void EncodeVideoPicture(AVFormatContext*, OutputStreamState* ost, const AVFrame* picture)
{
    ost->scalerAwaitsPicture = 0;
    const InputStreamState* source = ost->clockSource;
    AVRational frame = ost->encoder->time_base;
    int64_t start = PictureStart(*ost, source->frameSyncTime);
    // The picture before this one is on screen until this one's time: it
    // fills the output frames up to there (the frames before the first
    // picture too), or none when this one follows it within a frame.
    if (ost->heldPicture->buf[0])
        EncodeHeldPicture(ost, FirstFrameShowing(start, frame));
    av_frame_unref(ost->heldPicture);
    if (av_frame_ref(ost->heldPicture, picture) < 0)
        return;
    int64_t duration = source->frameDuration > 0 ? source->frameDuration
                                                  : av_rescale_q(1, frame, microsecondTimeBase);
    ost->heldEnd = start + duration;
}

void EncodeLastPicture(OutputStreamState* ost)
{
    if (!ost->heldPicture || !ost->heldPicture->buf[0])
        return;
    // It lasts its own duration; a stream that has no frame yet gets one.
    int64_t until = FirstFrameShowing(ost->heldEnd, ost->encoder->time_base);
    if (ost->outputPosition == 0 && until < 1)
        until = 1;
    EncodeHeldPicture(ost, until);
    av_frame_unref(ost->heldPicture);
}

} // namespace engine
