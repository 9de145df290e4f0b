#include "AudioEncoderThread.h"

#include "EngineState.h"

#include <windows.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace engine {

namespace {

// Frames in the queue at most: 0.64 s of AMR-NB. The worker is woken when
// half of them are encoded, not for every frame.
enum { SLOT_COUNT = 32 };

struct EncoderSlot {
    AVFrame* frame;     // keeps its planes from one use to the next
    bool end;           // no frame: the encoder gives out what it holds
    AVPacket** packets; // what the encoder gave for it, in order
    unsigned packetCount;
    unsigned packetCapacity;
};

struct ProgressMark {
    uint64_t frames; // frames handed over when the mark was set
    void (*report)(void*);
    void* context;
};

} // namespace

// Frames go round the slots: the worker fills slot `filled`, the thread
// encodes slot `encoded`, the worker writes the packets of slot `written`
// (counts since the start, taken modulo SLOT_COUNT); a slot belongs to the
// side whose turn it is. The lock guards filled, encoded and the flags.
struct AudioEncoderThread {
    AVCodecContext* encoder;
    HANDLE handle;
    SRWLOCK lock;
    CONDITION_VARIABLE framesHandedOver; // the idle thread waits here
    CONDITION_VARIABLE framesEncoded;    // the worker waits here
    uint64_t filled;
    uint64_t encoded;
    bool threadIdle;
    uint64_t workerWaitsFor; // the encoded count the worker waits for; 0: none
    bool stopping;
    AVPacket* received;
    EncoderSlot slots[SLOT_COUNT];
    // The worker's own: the slots whose packets are written, and the marks
    // still ahead, each for more frames than the one before.
    uint64_t written;
    ProgressMark marks[SLOT_COUNT];
    unsigned markCount;
};

// The streams of the running conversion that have an encoder thread, by
// output stream index.
static OutputStreamState* threadedStreams[MAX_OUTPUT_STREAMS];

// Keeps a packet the encoder gave for a slot; false when there is no room.
static bool KeepPacket(EncoderSlot& slot, AVPacket* received)
{
    if (slot.packetCount == slot.packetCapacity) {
        unsigned capacity = slot.packetCapacity ? slot.packetCapacity * 2 : 2;
        void* grown = av_realloc_array(slot.packets, capacity, sizeof(AVPacket*));
        if (!grown)
            return false;
        slot.packets = static_cast<AVPacket**>(grown);
        for (unsigned i = slot.packetCapacity; i < capacity; ++i)
            slot.packets[i] = nullptr;
        slot.packetCapacity = capacity;
    }
    AVPacket*& kept = slot.packets[slot.packetCount];
    if (!kept)
        kept = av_packet_alloc();
    if (!kept)
        return false;
    av_packet_move_ref(kept, received);
    slot.packetCount++;
    return true;
}

// Runs the encoder on one slot: its frame, or the end of the stream. Every
// audio packet is a key packet. One that finds no memory is lost.
static void EncodeSlot(AudioEncoderThread& t, EncoderSlot& slot)
{
    slot.packetCount = 0;
    if (avcodec_send_frame(t.encoder, slot.end ? nullptr : slot.frame) < 0)
        return;
    while (avcodec_receive_packet(t.encoder, t.received) >= 0) {
        t.received->flags |= AV_PKT_FLAG_KEY;
        if (!KeepPacket(slot, t.received))
            av_packet_unref(t.received);
    }
}

static LONG threadsRun = 0;

int AudioEncoderThreadsRun()
{
    return static_cast<int>(InterlockedCompareExchange(&threadsRun, 0, 0));
}

static DWORD WINAPI EncoderThreadMain(LPVOID argument)
{
    InterlockedIncrement(&threadsRun);
    AudioEncoderThread& t = *static_cast<AudioEncoderThread*>(argument);
    AcquireSRWLockExclusive(&t.lock);
    for (;;) {
        while (t.encoded == t.filled && !t.stopping) {
            t.threadIdle = true;
            SleepConditionVariableSRW(&t.framesHandedOver, &t.lock, INFINITE, 0);
        }
        t.threadIdle = false;
        if (t.stopping)
            break;
        EncoderSlot& slot = t.slots[t.encoded % SLOT_COUNT];
        ReleaseSRWLockExclusive(&t.lock);
        EncodeSlot(t, slot);
        AcquireSRWLockExclusive(&t.lock);
        t.encoded++;
        if (t.workerWaitsFor != 0 && t.encoded >= t.workerWaitsFor) {
            t.workerWaitsFor = 0;
            WakeConditionVariable(&t.framesEncoded);
        }
        if (slot.end)
            break;
    }
    ReleaseSRWLockExclusive(&t.lock);
    return 0;
}

// Waits until at least count frames are encoded (0: does not wait); returns
// how many are.
static uint64_t WaitForEncoded(AudioEncoderThread& t, uint64_t count)
{
    AcquireSRWLockExclusive(&t.lock);
    while (t.encoded < count) {
        t.workerWaitsFor = count;
        SleepConditionVariableSRW(&t.framesEncoded, &t.lock, INFINITE, 0);
    }
    uint64_t encoded = t.encoded;
    ReleaseSRWLockExclusive(&t.lock);
    return encoded;
}

// Writes the packets of the slots encoded up to the given count, in order,
// and makes the reports whose frames are all written.
static void WriteEncodedSlots(OutputStreamState& ost, uint64_t encoded)
{
    AudioEncoderThread& t = *ost.encoderThread;
    while (t.written < encoded) {
        EncoderSlot& slot = t.slots[t.written % SLOT_COUNT];
        for (unsigned i = 0; i < slot.packetCount; ++i)
            WriteEncodedPacket(ost, slot.packets[i]);
        slot.packetCount = 0;
        t.written++;
        while (t.markCount > 0 && t.marks[0].frames <= t.written) {
            ProgressMark due = t.marks[0];
            t.markCount--;
            for (unsigned i = 0; i < t.markCount; ++i)
                t.marks[i] = t.marks[i + 1];
            due.report(due.context);
        }
    }
}

static void WriteAllEncoded(OutputStreamState& ost)
{
    AudioEncoderThread& t = *ost.encoderThread;
    WriteEncodedSlots(ost, WaitForEncoded(t, t.filled));
}

static void FreeThread(AudioEncoderThread* t)
{
    for (EncoderSlot& slot : t->slots) {
        av_frame_free(&slot.frame);
        for (unsigned i = 0; i < slot.packetCapacity; ++i)
            av_packet_free(&slot.packets[i]);
        av_freep(&slot.packets);
    }
    av_packet_free(&t->received);
    av_free(t);
}

void StartAudioEncoderThread(OutputStreamState& ost)
{
    if (ost.outputIndex < 0 || ost.outputIndex >= MAX_OUTPUT_STREAMS)
        return;
    AudioEncoderThread* t = static_cast<AudioEncoderThread*>(av_mallocz(sizeof(AudioEncoderThread)));
    if (!t)
        return;
    t->encoder = ost.encoder;
    InitializeSRWLock(&t->lock);
    InitializeConditionVariable(&t->framesHandedOver);
    InitializeConditionVariable(&t->framesEncoded);
    t->received = av_packet_alloc();
    bool made = t->received != nullptr;
    for (EncoderSlot& slot : t->slots)
        made = made && (slot.frame = av_frame_alloc()) != nullptr;
    if (made)
        t->handle = CreateThread(nullptr, 0, EncoderThreadMain, t, 0, nullptr);
    if (!t->handle) {
        FreeThread(t);
        return;
    }
    ost.encoderThread = t;
    threadedStreams[ost.outputIndex] = &ost;
}

// The slot to fill next. When the queue is full, waits until the thread has
// encoded half of it; writes the packets that have come back.
static EncoderSlot& SlotToFill(OutputStreamState& ost)
{
    AudioEncoderThread& t = *ost.encoderThread;
    WriteEncodedSlots(ost, WaitForEncoded(t, 0));
    if (t.filled - t.written == SLOT_COUNT)
        WriteEncodedSlots(ost, WaitForEncoded(t, t.written + SLOT_COUNT / 2));
    return t.slots[t.filled % SLOT_COUNT];
}

AVFrame* AudioFrameToFill(OutputStreamState& ost)
{
    EncoderSlot& slot = SlotToFill(ost);
    slot.end = false;
    return slot.frame;
}

static void HandOver(AudioEncoderThread& t)
{
    AcquireSRWLockExclusive(&t.lock);
    t.filled++;
    bool wake = t.threadIdle;
    t.threadIdle = false;
    ReleaseSRWLockExclusive(&t.lock);
    if (wake)
        WakeConditionVariable(&t.framesHandedOver);
}

void HandOverAudioFrame(OutputStreamState& ost)
{
    HandOver(*ost.encoderThread);
}

void WriteAllEncodedAudio()
{
    for (OutputStreamState* ost : threadedStreams)
        if (ost && ost->encoderThread->written != ost->encoderThread->filled)
            WriteAllEncoded(*ost);
}

void DrainAudioEncoderThread(OutputStreamState& ost)
{
    SlotToFill(ost).end = true;
    HandOver(*ost.encoderThread);
    WriteAllEncoded(ost);
    StopAudioEncoderThread(ost);
}

void AfterAudioWritten(OutputStreamState& ost, void (*report)(void*), void* context)
{
    AudioEncoderThread& t = *ost.encoderThread;
    if (t.markCount > 0 && t.marks[t.markCount - 1].frames == t.filled)
        return;
    // Marks lie between written and filled, at most SLOT_COUNT apart.
    if (t.filled == t.written || t.markCount == SLOT_COUNT) {
        WriteAllEncoded(ost);
        report(context);
        return;
    }
    t.marks[t.markCount++] = ProgressMark{t.filled, report, context};
}

void StopAudioEncoderThread(OutputStreamState& ost)
{
    AudioEncoderThread* t = ost.encoderThread;
    if (!t)
        return;
    AcquireSRWLockExclusive(&t->lock);
    t->stopping = true;
    ReleaseSRWLockExclusive(&t->lock);
    WakeConditionVariable(&t->framesHandedOver);
    WaitForSingleObject(t->handle, INFINITE);
    CloseHandle(t->handle);
    threadedStreams[ost.outputIndex] = nullptr;
    ost.encoderThread = nullptr;
    FreeThread(t);
}

} // namespace engine
