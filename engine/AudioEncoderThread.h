// An audio output stream's encoder on a thread of its own. The worker builds
// whole frames and hands them over through a bounded queue; the thread runs
// the encoder; the worker writes the packets that come back, in the order of
// their frames, and keeps all muxing.
#pragma once
#include "TranscodeRun.h"

namespace engine {

// Starts the stream's encoder thread, which waits for frames (the encoder
// may still be closed). Without memory or a thread the stream's frames are
// encoded on the worker as they come (ost.encoderThread stays null).
void StartAudioEncoderThread(OutputStreamState& ost);

// The frame to fill next. When the queue is full, waits until the thread
// has encoded half of it; writes the packets that have come back.
AVFrame* AudioFrameToFill(OutputStreamState& ost);

// Hands the filled frame (samples and pts) over to the thread.
void HandOverAudioFrame(OutputStreamState& ost);

// Waits until every frame handed over to the encoder threads of the running
// conversion is encoded, and writes the packets. Called before the worker
// writes a packet of another stream, so that the muxer gets all packets in
// the order in which encoding them on the worker would have made them.
void WriteAllEncodedAudio();

// At the end of the stream: hands the end over, writes the rest, the packets
// the encoder held back included, and ends the thread.
void DrainAudioEncoderThread(OutputStreamState& ost);

// Calls report(context) once every frame handed over so far has been encoded
// and its packets written: at once when they are. A call while the one
// before still waits for the same frames is dropped (it would find the
// same packets written).
void AfterAudioWritten(OutputStreamState& ost, void (*report)(void*), void* context);

// How many encoder threads have begun to run in this process; a stream
// whose thread could not start is encoded on the worker without one.
int AudioEncoderThreadsRun();

// Ends the thread, on every way out of the run: frames still queued are not
// encoded and packets not yet written are dropped. Releases the queue.
void StopAudioEncoderThread(OutputStreamState& ost);

} // namespace engine
