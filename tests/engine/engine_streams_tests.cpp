// The files opened as a job opens them: the input's properties, the output's
// streams and encoders, and the audio path fed by hand on an open encoder.
#include "gtest_win.h"

#include "AudioOutput.h"
#include "ConversionJob.h"
#include "EngineState.h"
#include "FileThroughHandle.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "TranscodeRun.h"
#include "engine_test_inputs.h"
#include "media.h"

#include <unistd.h>
#include <vector>

using namespace enginetest;
using namespace testsupport;

TEST(Output, StreamsFollowTheInputsKinds)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_output_streams");
    struct Case {
        std::string input;
        int codec, width, height;
        std::vector<AVCodecID> codecs;
        AVRational sampleAspect;
    } cases[] = {
        {in.avi, 13, 176, 144, {AV_CODEC_ID_MPEG4, AV_CODEC_ID_AMR_NB}, {12, 11}},
        {in.avi, 5, 128, 96, {AV_CODEC_ID_H263, AV_CODEC_ID_AMR_NB}, {1, 1}},
        {in.avi, 13, 352, 288, {AV_CODEC_ID_MPEG4, AV_CODEC_ID_AMR_NB}, {12, 11}},
        {in.wav, 13, 176, 144, {AV_CODEC_ID_AMR_NB}, {0, 1}},
        {in.mjpeg, 5, 176, 144, {AV_CODEC_ID_H263}, {0, 1}},
        // Shown 16:9 on 176x144 pixels.
        {in.wide, 13, 176, 144, {AV_CODEC_ID_MPEG4}, {16, 11}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " codec " + std::to_string(c.codec));
        // Any extension still gives a 3GP file.
        std::string output = dir + "/out" + std::to_string(n) + (n % 2 ? ".avi" : "");
        ++n;
        OpenJob(c.input, output, MakeSettings(c.codec, c.width, c.height, 15));
        AVFormatContext* oc = engine::outputContext;
        EXPECT_STREQ(oc->oformat->name, "3gp");
        EXPECT_EQ(oc->max_delay, 699999);
        ASSERT_EQ(oc->nb_streams, c.codecs.size());
        for (unsigned i = 0; i < oc->nb_streams; ++i) {
            AVCodecContext* e = engine::outputEncoders[i];
            EXPECT_EQ(e->codec_id, c.codecs[i]);
            EXPECT_TRUE(e->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
            if (e->codec_type == AVMEDIA_TYPE_VIDEO) {
                EXPECT_EQ(i, 0u);
                EXPECT_EQ(e->width, c.width);
                EXPECT_EQ(e->height, c.height);
                EXPECT_EQ(e->time_base.num, 1);
                EXPECT_EQ(e->time_base.den, 15);
                EXPECT_EQ(e->bit_rate, 64000);
                EXPECT_EQ(e->pix_fmt, AV_PIX_FMT_YUV420P);
                EXPECT_EQ(e->sample_aspect_ratio.num, c.sampleAspect.num);
                EXPECT_EQ(e->sample_aspect_ratio.den, c.sampleAspect.den);
                EXPECT_EQ(e->max_qdiff, 3);
                EXPECT_EQ(e->thread_count, 1);
            } else {
                EXPECT_EQ(e->sample_rate, 8000);
                EXPECT_EQ(e->ch_layout.nb_channels, 1);
                EXPECT_EQ(e->time_base.num, 1);
                EXPECT_EQ(e->time_base.den, 8000);
                EXPECT_EQ(e->bit_rate, 8000);
            }
        }
        EXPECT_EQ(engine::videoCodecChoice, c.codecs[0] == AV_CODEC_ID_AMR_NB ? c.codec : 0);
        EXPECT_EQ(engine::audioCodecChoice, c.codecs.back() == AV_CODEC_ID_AMR_NB ? 0 : 0x12000);
        engine::CloseJobFiles();
        EXPECT_EQ(access(output.c_str(), F_OK), 0) << "output file created";
    }
}

TEST(Input, SourcePropertiesAndStartTime)
{
    const Inputs& in = TestInputs();
    engine::OpenInputFile(ToWindowsPath(in.offset).c_str());
    EXPECT_EQ(engine::inputTimeOffset, -500000);
    EXPECT_EQ(engine::sourcePixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_FLOAT_EQ(engine::sourceDisplayAspect, 4.0f / 3.0f);
    engine::CloseInputFile();

    engine::OpenInputFile(ToWindowsPath(in.mjpeg).c_str());
    EXPECT_EQ(engine::inputTimeOffset, 0);
    EXPECT_EQ(engine::sourceDisplayAspect, 0.0f);
    EXPECT_NE(engine::sourcePixelFormat, AV_PIX_FMT_YUV420P);
    int pixelFormat = engine::sourcePixelFormat;
    engine::CloseInputFile();

    // Audio only: the video properties stay as the last video input left them.
    engine::OpenInputFile(ToWindowsPath(in.wav).c_str());
    int hasVideo = -1, hasAudio = -1;
    engine::ProbeInputStreamKinds(&hasVideo, &hasAudio);
    EXPECT_EQ(hasVideo, 0);
    EXPECT_EQ(hasAudio, 1);
    EXPECT_EQ(engine::sourcePixelFormat, pixelFormat);
    EXPECT_EQ(engine::sourceDisplayAspect, 0.0f);
    engine::CloseInputFile();

    engine::OpenInputFile(ToWindowsPath(in.subtitles).c_str());
    engine::ProbeInputStreamKinds(&hasVideo, &hasAudio);
    EXPECT_EQ(hasVideo, 0);
    EXPECT_EQ(hasAudio, 0);
    engine::CloseInputFile();
}

// The output file as the muxer writes it: an existing file keeps its bytes
// until the first write; a seek that fails while writing (the muxer going
// back to fill in sizes and the index) makes the file a failed one, as a
// failed write does.
TEST(Output, FileIsEmptiedAtTheFirstWriteAndAFailedSeekFailsIt)
{
    std::string path = MakeScratchDir("engine_output_file") + "/out.3gp";
    for (bool seekFails : {false, true}) {
        SCOPED_TRACE(seekFails);
        WriteFileBytes(path, "an existing 3GP of the user's");
        AVIOContext* file = engine::CreateFileForWriting(ToWindowsPath(path).c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadFileBytes(path), "an existing 3GP of the user's");
        avio_write(file, reinterpret_cast<const unsigned char*>("3GP"), 3);
        avio_flush(file);
        EXPECT_EQ(ReadFileBytes(path), "3GP");
        // No position before the start of the file exists.
        if (seekFails)
            EXPECT_LT(file->seek(file->opaque, -1, SEEK_SET), 0);
        EXPECT_EQ(engine::CloseFileThroughHandle(&file), !seekFails);
    }
}

// ---- The audio path on an open AMR-NB encoder ----

namespace {

// An AMR-NB output stream with its encoder open and the file header written,
// fed by hand.
class AudioPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ost_ = engine::OutputStreamState{};
        std::string dir = MakeScratchDir("engine_audio_path");
        std::string wav = dir + "/mono8k.wav";
        ASSERT_TRUE(MakeMedia("-f lavfi -i sine=sample_rate=8000 -t 1 -ac 1", wav));
        OpenJob(wav, dir + "/out.3gp", MakeSettings(13, 176, 144, 15));
        ASSERT_EQ(engine::outputContext->nb_streams, 1u);
        ost_.encoder = engine::outputEncoders[0];
        ost_.stream = engine::outputContext->streams[0];
        ASSERT_EQ(avcodec_open2(ost_.encoder, avcodec_find_encoder(ost_.encoder->codec_id), nullptr), 0);
        ASSERT_EQ(ost_.encoder->frame_size, 160);
        ASSERT_GE(avformat_write_header(engine::outputContext, nullptr), 0);
        ost_.sampleFifo = av_fifo_alloc2(engine::SAMPLE_FIFO_SIZE, 1, 0);
        ost_.encodePicture = av_frame_alloc();
        ost_.packet = av_packet_alloc();
    }
    void TearDown() override
    {
        av_write_trailer(engine::outputContext);
        av_fifo_freep2(&ost_.sampleFifo);
        av_frame_free(&ost_.encodePicture);
        av_packet_free(&ost_.packet);
        swr_free(&ost_.resampler);
        engine::CloseJobFiles();
    }
    void Feed(int bytes)
    {
        std::vector<uint8_t> samples(bytes, 0x11);
        engine::EncodeAudioChunk(engine::outputContext, &ost_, nullptr, samples.data(), bytes);
    }
    // A chunk that begins at a time on the output's clock (microseconds).
    void FeedAt(int64_t time, int bytes, int rate)
    {
        engine::InputStreamState ist{};
        ist.frameSyncTime = time;
        ist.converterRate = rate;
        std::vector<uint8_t> samples(bytes, 0x11);
        engine::EncodeAudioChunk(engine::outputContext, &ost_, &ist, samples.data(), bytes);
    }
    // Gives the stream a resampler from a rate, mono.
    void ResampleFrom(int rate)
    {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        ASSERT_GE(swr_alloc_set_opts2(&ost_.resampler, &mono, AV_SAMPLE_FMT_S16, 8000, &mono, AV_SAMPLE_FMT_S16, rate,
                                      0, nullptr), 0);
        ASSERT_GE(swr_init(ost_.resampler), 0);
        ost_.resamplingNeeded = 1;
        ost_.resamplerInputChannels = 1;
    }
    int64_t FramesEncoded() const { return ost_.outputPosition / 160; }
    size_t Queued() const { return av_fifo_can_read(ost_.sampleFifo); }

    engine::OutputStreamState ost_{};
};

} // namespace

TEST_F(AudioPath, WholeFramesAreEncodedAndTheRestWaits)
{
    // Chunks of 100 samples: the second one completes a frame.
    Feed(200);
    EXPECT_EQ(FramesEncoded(), 0);
    EXPECT_EQ(Queued(), 200u);
    Feed(200);
    EXPECT_EQ(FramesEncoded(), 1);
    EXPECT_EQ(Queued(), 80u);
    Feed(240);
    EXPECT_EQ(FramesEncoded(), 2);
    EXPECT_EQ(Queued(), 0u);
    Feed(1600);
    EXPECT_EQ(FramesEncoded(), 7);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_GT(ost_.muxedEnd, 0);
}

TEST_F(AudioPath, ChunkLargerThanTheQueueGoesThroughInParts)
{
    Feed(300000);
    EXPECT_EQ(FramesEncoded(), 300000 / 320);
    EXPECT_EQ(Queued(), 300000u % 320);
}

TEST_F(AudioPath, ResampledChunkLargerThanTheBuffersGoesThroughInParts)
{
    // 4000 Hz in, 8000 Hz out: the chunk doubles while it is converted.
    ResampleFrom(4000);
    Feed(200000); // 100000 samples in, about 200000 out: 400000 bytes
    int64_t samplesOut = ost_.outputPosition + static_cast<int64_t>(Queued()) / 2;
    EXPECT_GT(samplesOut, 199000);
    EXPECT_LE(samplesOut, 200000);
    EXPECT_LT(Queued(), 320u);
}

// Each chunk goes where its time puts it: silence fills a gap of more than
// 10 ms before it (at the start too), what overlaps the sound queued by more
// than 20 ms is dropped, and smaller steps are taken as they come. The
// sound's end counts what the resampler holds (here 16 ms at 1000 Hz), so a
// chunk that follows on gets no silence.
TEST_F(AudioPath, ChunksArePlacedByTheirTime)
{
    int64_t savedReach = engine::inputReachTime;
    engine::inputReachTime = AV_NOPTS_VALUE;
    struct Chunk {
        int64_t time; // microseconds
        int samples;  // 100 ms at the input's rate
        int64_t end;  // where the sound then ends, in samples at 8000 Hz
    };
    struct Case {
        int rate;
        std::vector<Chunk> chunks;
    } cases[] = {
        {8000,
         {{0, 800, 800},
          {105000, 800, 1600},   // 5 ms late: jitter
          {300000, 800, 3200},   // 100 ms late: silence first
          {390000, 800, 4000},   // 10 ms early: kept whole
          {450000, 800, 4400},   // 50 ms early: the overlap dropped
          {0, 800, 4400}}},      // wholly before: dropped
        {8000, {{2000000, 800, 16800}}}, // sound that starts 2 s late
        {1000,
         {{0, 100, 800},
          {100000, 100, 1600},
          {300000, 100, 3200},
          {350000, 100, 3600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Each case on a stream of its own.
        TearDown();
        SetUp();
        if (c.rate != 8000)
            ResampleFrom(c.rate);
        for (const Chunk& chunk : c.chunks) {
            FeedAt(chunk.time, chunk.samples * 2, c.rate);
            EXPECT_NEAR(engine::QueuedAudioEnd(ost_), chunk.end, 1) << chunk.time;
        }
    }
    engine::inputReachTime = savedReach;
}
