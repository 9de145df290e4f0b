#!/usr/bin/env python3
"""Conversion speed and peak memory of the engine against the ffmpeg command.

The engine runs exactly as the converter runs it: job_runner fills the
settings record, starts ConversionThreadMain on a worker thread and pumps the
messages of a window that receives the progress and completion messages.
The same conversion runs through the ffmpeg command twice: fully
single-threaded (-threads 1 before and after -i) and with ffmpeg's default
threads. Every side converts to 176x144, 15 frames per second, MPEG-4 at
64000 bit/s and AMR-NB at 8000 bit/s.

What is timed: the whole life of each process, from its start to its end,
on both sides. The engine's side so includes the start-up of Wine's process
(loader, Win32 libraries, the runner's message-only window: no display is
used) exactly once, as a user pays it when starting the converter; ffmpeg's
side includes its own start-up. The
Wine server of the benchmark's own prefix is started before the first round
and stopped after the last, as the system service it stands for; the runner's
start-up alone (no job) is measured and shown beside the table, never
subtracted. Peak memory is the peak resident set of each process as the
kernel reports it at its end (wait4), the same measure for both sides.

Rounds are interleaved (engine, single-threaded ffmpeg, default ffmpeg, in
an order that rotates from round to round) so that a change in the
machine's load falls on all sides alike. Each round's outputs are checked:
the same streams, sizes and frame counts within two frames.

Usage: bench/engine_bench.py BUILD_FOLDER [--rounds N] [--seconds S]
       [--audio-seconds S] [--only NAME ...]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name: (file, seconds key, ffmpeg arguments that make it)
INPUTS = {
    "SD AVI MPEG-4+MP3 640x480 25 fps": ("sd.avi", "video",
        "-f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 "
        "-vf noise=alls=6:allf=t -c:v mpeg4 -b:v 1500k -c:a libmp3lame -b:a 128k -ac 2"),
    "720p MP4 H.264+AAC 30 fps": ("hd720.mp4", "video",
        "-f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=44100 "
        "-vf noise=alls=6:allf=t -c:v libx264 -preset veryfast -b:v 4M -pix_fmt yuv420p "
        "-c:a aac -b:a 128k -ac 2"),
    "1080p MP4 H.264 30 fps": ("hd1080.mp4", "video",
        "-f lavfi -i testsrc2=size=1920x1080:rate=30 "
        "-vf noise=alls=6:allf=t -c:v libx264 -preset veryfast -b:v 8M -pix_fmt yuv420p"),
    "WAV 44.1 kHz stereo (audio only)": ("audio.wav", "audio",
        "-f lavfi -i sine=frequency=440:sample_rate=44100 -ac 2 -c:a pcm_s16le"),
}

OUTPUT_ARGS = ["-c:v", "mpeg4", "-b:v", "64000", "-r", "15", "-s", "176x144",
               "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1", "-b:a", "8000", "-f", "3gp"]
ENGINE_ARGS = ["13", "176", "144", "15", "64000", "8000"]


def windows(path):
    return "Z:" + path.replace("/", "\\")


def bench_folders(build, name, runner=None):
    """The job runner of a build (or the one given), and the Wine prefix,
    the folder of generated inputs (kept), the fresh work folder and the
    environment of a measurement called `name` in that build."""
    build = os.path.abspath(build)
    runner = os.path.abspath(runner or os.path.join(build, "tests/engine/bin/job_runner.exe"))
    if not os.path.exists(runner):
        sys.exit("build first: tools/build.sh " + build)
    prefix = os.path.join(build, f"{name}-wineprefix")
    media = os.path.join(build, f"{name}-media")
    work = os.path.join(build, f"{name}-work")
    os.makedirs(media, exist_ok=True)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    env.pop("DISPLAY", None)  # the runner's window is a message-only window
    return runner, prefix, media, work, env


def measure(command, env):
    """Wall time in seconds, peak resident memory in KiB and exit code of one process."""
    start = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    return time.monotonic() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def probe(path):
    """Streams of a file: kind, codec, size and packet count of each."""
    r = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                        "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_packets",
                        "-of", "json", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return json.loads(r.stdout).get("streams", [])


def same_output(a, b):
    """'' when two outputs hold the same streams, sizes and frame counts within two frames."""
    pa, pb = probe(a), probe(b)
    if pa is None or pb is None:
        return "unreadable output"
    if len(pa) != len(pb):
        return f"{len(pa)} streams against {len(pb)}"
    for sa, sb in zip(pa, pb):
        for key in ("codec_type", "codec_name", "width", "height", "sample_rate", "channels"):
            if sa.get(key) != sb.get(key):
                return f"{key} {sa.get(key)} against {sb.get(key)}"
        na, nb = int(sa.get("nb_read_packets", -1)), int(sb.get("nb_read_packets", -1))
        if abs(na - nb) > 2:
            return f"{sa['codec_type']} frames {na} against {nb}"
    return ""


def frames_text(path):
    return " ".join(f"{s['codec_type']}:{s.get('nb_read_packets')}" for s in probe(path) or [])


def processes_of_prefix(prefix):
    """Ids of processes whose environment names the benchmark's Wine prefix."""
    found = []
    marker = ("WINEPREFIX=" + prefix).encode() + b"\0"
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker in f.read() + b"\0":
                    found.append(int(pid))
        except OSError:
            pass
    return found


def make_input(media, name, lengths):
    """Path of a generated input, made once and kept in the media folder."""
    file, kind, make = INPUTS[name]
    path = os.path.join(media, f"{lengths[kind]}s-{file}")
    if not os.path.exists(path):
        print(f"making {path}", flush=True)
        part = f"{path}.part.{file}"
        subprocess.run(f"ffmpeg -nostdin -y -v error {make} -t {lengths[kind]} {part}", shell=True, check=True)
        os.rename(part, path)
    return path


def start_wine(prefix, env):
    """Creates the benchmark's Wine prefix when needed and starts its server."""
    subprocess.run([os.path.join(SOURCE, "tools/wine-prefix.sh"), prefix], env=env, check=True)
    return subprocess.Popen([WINESERVER, "-p", "-f"], env=env)


def stop_wine(server, prefix, env):
    """Ends the Wine server of the benchmark's prefix and every Wine process
    of that prefix (its services and desktop included); reports what is left."""
    subprocess.run([WINESERVER, "-k"], env=env, stderr=subprocess.DEVNULL)
    try:
        server.wait(timeout=20)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    deadline = time.monotonic() + 10
    while processes_of_prefix(prefix) and time.monotonic() < deadline:
        time.sleep(0.2)
    left = processes_of_prefix(prefix)
    print(f"\nprocesses of the benchmark's Wine prefix left running: {left if left else 'none'}")


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=60, help="length of the video inputs")
    parser.add_argument("--audio-seconds", type=int, default=600, help="length of the audio-only input")
    parser.add_argument("--only", nargs="*", help="inputs whose name contains one of these words")
    args = parser.parse_args()

    runner, prefix, media, work, env = bench_folders(args.build, "bench")

    cases = {n: c for n, c in INPUTS.items()
             if not args.only or any(w.lower() in n.lower() for w in args.only)}
    lengths = {"video": args.seconds, "audio": args.audio_seconds}
    sources = {name: make_input(media, name, lengths) for name in cases}

    server = start_wine(prefix, env)
    log = os.path.join(work, "log.txt")
    results = {}
    try:
        print(f"{os.cpu_count()} cores (nproc {subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()}); "
              f"load before: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
        measure([WINE, runner, log], env)  # starts the prefix's services and desktop once
        startup = [measure([WINE, runner, log], env) for _ in range(args.rounds)]
        print(f"Wine start-up of the runner without a job: median {median([s[0] for s in startup]):.2f} s, "
              f"min {min(s[0] for s in startup):.2f} s, peak {max(s[1] for s in startup) / 1024:.0f} MiB "
              "(counted inside every engine time below, not subtracted)", flush=True)
        for name, (file, kind, _) in cases.items():
            source = sources[name]
            outputs = {side: os.path.join(work, f"{side}-{file}.3gp") for side in ("engine", "ff1", "ffdef")}
            commands = {
                "engine": [WINE, runner, log, windows(source), windows(outputs["engine"])] + ENGINE_ARGS,
                "ff1": ["ffmpeg", "-nostdin", "-y", "-v", "error", "-threads", "1", "-i", source,
                        "-threads", "1"] + OUTPUT_ARGS + [outputs["ff1"]],
                "ffdef": ["ffmpeg", "-nostdin", "-y", "-v", "error", "-i", source] + OUTPUT_ARGS + [outputs["ffdef"]],
            }
            runs = {side: [] for side in commands}
            print(f"\n{name}: {os.path.getsize(source) / 1e6:.1f} MB", flush=True)
            order = list(commands)
            for r in range(args.rounds):
                rotated = order[r % 3:] + order[:r % 3]
                for side in rotated:
                    t, mem, code = measure(commands[side], env)
                    if code != 0:
                        sys.exit(f"{side} conversion of {file} failed with exit code {code}")
                    runs[side].append((t, mem))
                for reference in ("ff1", "ffdef"):
                    problem = same_output(outputs["engine"], outputs[reference])
                    if problem:
                        sys.exit(f"outputs of engine and {reference} differ for {file}: {problem}")
                e, f1, fd = runs["engine"][-1][0], runs["ff1"][-1][0], runs["ffdef"][-1][0]
                print(f"  round {r + 1}: engine {e:6.2f} s  ffmpeg 1 thread {f1:6.2f} s  ffmpeg default "
                      f"{fd:6.2f} s  ratios {e / f1:.2f} {e / fd:.2f}  load {os.getloadavg()[0]:.2f}", flush=True)
            with open(log) as f:
                messages = sum(len(line.split()) - 1 for line in f if line.startswith("progress"))
            print(f"  frames: engine {frames_text(outputs['engine'])}; ffmpeg {frames_text(outputs['ffdef'])}; "
                  f"{messages} progress messages", flush=True)
            results[name] = runs
    finally:
        stop_wine(server, prefix, env)
        print(f"load after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")

    print("\n| input | Velmora s (min / median) | ffmpeg `-threads 1` s | ffmpeg default s "
          "| ratio vs `-threads 1` (median, range) | ratio vs default (median, range) "
          "| peak MiB Velmora / `-threads 1` / default |")
    print("|---|---|---|---|---|---|---|")
    for name, runs in results.items():
        times = {s: [t for t, _ in v] for s, v in runs.items()}
        mems = {s: max(m for _, m in v) / 1024 for s, v in runs.items()}
        r1 = [e / f for e, f in zip(times["engine"], times["ff1"])]
        rd = [e / f for e, f in zip(times["engine"], times["ffdef"])]
        cell = lambda s: f"{min(times[s]):.2f} / {median(times[s]):.2f}"
        print(f"| {name} | {cell('engine')} | {cell('ff1')} | {cell('ffdef')} "
              f"| {median(r1):.2f}x ({min(r1):.2f}-{max(r1):.2f}) | {median(rd):.2f}x ({min(rd):.2f}-{max(rd):.2f}) "
              f"| {mems['engine']:.0f} / {mems['ff1']:.0f} / {mems['ffdef']:.0f} |")


if __name__ == "__main__":
    main()
