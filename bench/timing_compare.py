#!/usr/bin/env python3
"""Where the engine puts each picture and each sound, against the ffmpeg command.

Every input is made here from numbered pictures (picture n is a flat gray
picture whose top half has the luma 16 + 7 * (n mod 32) and whose bottom half
16 + 7 * (n div 32)) and a beep at every whole second of the sound's own
clock. The engine (job_runner, as the converter runs it) and the ffmpeg
command convert each to 176x144 MPEG-4 at 15 frames per second with AMR-NB
sound; then every output frame is decoded and its picture number read, and
the beeps are found in the decoded sound, placed by its time stamps.

For each output the table gives:
- pictures: frames, video duration; frames showing a picture before its
  time (and the most, in ms); frames showing another picture than the one
  on screen at their instant; the most a shown picture lags behind the one
  on screen (ms);
- sound: duration; the first beep; the mean and largest distance of the
  beeps from their times (ms), and beeps missing.
Times are on the output's clock: the input's time, less the gaps the
conversion is expected to close up.

Usage: bench/timing_compare.py BUILD_FOLDER [--runner PATH] [--only WORD ...]
"""
import argparse
import array
import json
import os
import subprocess

from engine_bench import SOURCE, WINE, bench_folders, windows
FPS = 15
WIDTH, HEIGHT = 176, 144
OUTPUT_ARGS = ["-c:v", "mpeg4", "-b:v", "64000", "-r", str(FPS), "-s", f"{WIDTH}x{HEIGHT}",
               "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1", "-b:a", "8000", "-f", "3gp"]
ENGINE_ARGS = ["13", str(WIDTH), str(HEIGHT), str(FPS), "64000", "8000"]
TOLERANCE = 0.001  # a picture this close to a frame's instant is on screen at it


def numbered(rate, first=0):
    """lavfi source of numbered pictures at a rate, the first numbered `first`."""
    n = f"(N+{first})"
    return (f"color=c=gray:s=176x144:r={rate},geq=lum='if(lt(Y\\,H/2)\\,16+7*mod({n}\\,32)\\,"
            f"16+7*mod(floor({n}/32)\\,32))':cb=128:cr=128")


BEEP = "aevalsrc=exprs='0.5*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.1)':s=44100"


def ffmpeg(args, output):
    subprocess.run(f"ffmpeg -nostdin -y -v error {args} {output}", shell=True, check=True)


def cat(parts, output):
    with open(output, "wb") as out:
        for part in parts:
            with open(part, "rb") as f:
                out.write(f.read())


class Case:
    """An input made of one file or of two cut together (parts), the
    duration of its last picture, and whether its parts have beeps. `closed`: the cut's jump in time stamps is to be closed up,
    so the second part follows the first; else it keeps its distance."""

    def __init__(self, name, file, make, last, beeps, cut=False, closed=False):
        # beeps: per part, whether it has sound
        self.name, self.file, self.make, self.last = name, file, make, last
        self.part_beeps, self.cut, self.closed = beeps, cut, closed
        self.pictures, self.end, self.beeps = {}, 0.0, []

    def parts(self, source):
        return [source + ".a.ts", source + ".b.ts"] if self.cut else [source]

    def expect(self, source):
        """Where each picture and beep belongs on the output's clock, from
        the input's own time stamps: the input's start is the output's 0."""
        self.pictures, self.beeps = {}, []
        origin, part_start = None, 0.0
        for part, beeps in zip(self.parts(source), self.part_beeps):
            starts = stream_starts(part)
            begin = starts["format"]
            if origin is None:
                origin = begin
            elif not self.closed:
                part_start = begin - origin
            times = frame_times(part)
            for t, n in zip(times, picture_numbers(part)):
                if t is not None and n is not None:
                    self.pictures[n] = part_start + t - begin
            if beeps:
                # (the ffmpeg command counts the input's time from its start)
                self.beeps += [part_start + t for t in beep_onsets(part)]
            self.end = max(self.pictures.values()) + self.last
            part_start = self.end  # where a closed-up cut goes on


def ts_cut(first_seconds, pause, second_seconds):
    """Makes two transport-stream recordings back to back: the second one's
    time stamps begin `pause` seconds after the first one's end (a negative
    pause: its clock starts again), its pictures numbered on."""
    def make(path):
        a, b = path + ".a.ts", path + ".b.ts"
        ffmpeg(f"-f lavfi -i \"{numbered(10)}\" -f lavfi -i \"{BEEP}\" -t {first_seconds} "
               "-c:v mpeg2video -c:a mp2 -f mpegts", a)
        ffmpeg(f"-f lavfi -i \"{numbered(10, 10 * first_seconds)}\" -f lavfi -i \"{BEEP}\" -t {second_seconds} "
               f"-c:v mpeg2video -c:a mp2 -output_ts_offset {first_seconds + pause} -f mpegts", b)
        cat([a, b], path)
    return make


def made_by(args):
    return lambda path: ffmpeg(args, path)


def cases():
    n10, n1 = f"-f lavfi -i \"{numbered(10)}\"", f"-f lavfi -i \"{numbered(1)}\""
    beep = f"-f lavfi -i \"{BEEP}\""
    return [
        Case("10 fps video", "numbered10.mkv",
             made_by(f"{n10} {beep} -t 6 -c:v mpeg4 -q:v 3 -c:a libmp3lame"), 0.1, [True]),
        Case("1 fps video", "numbered1.mkv",
             made_by(f"{n1} {beep} -t 10 -c:v mpeg4 -q:v 3 -c:a libmp3lame"), 1.0, [True]),
        Case("VFR video, 15 s pause", "pause.mp4",
             made_by(f"{n10} {beep} -t 25 -vf \"select='not(between(t,5,20))'\" -vsync vfr -c:v libx264 "
                     "-pix_fmt yuv420p -c:a aac"), 0.1, [True]),
        Case("GIF, last picture 3 s", "last3.gif", made_by(f"{n10} -t 4.1 -final_delay 300 -pix_fmt gray"), 3.0, [False]),
        Case("MKV, sound 2 s late", "late_sound.mkv",
             made_by(f"{n10} -itsoffset 2 {beep} -t 10 -c:v mpeg4 -q:v 3 -c:a libmp3lame"), 0.1, [True]),
        Case("MKV, sound hole 5-13 s", "sound_hole.mkv",
             made_by(f"{n10} {beep} -t 20 -af \"aselect='not(between(t,5,13))'\" -c:v mpeg4 -q:v 3 "
                     "-c:a libmp3lame"), 0.1, [True]),
        Case("MKV, three 0.3 s sound holes", "sound_holes.mkv",
             made_by(f"{n10} {beep} -t 7 -af \"aselect='not(between(t,1.4,1.7)+between(t,3.4,3.7)+"
                     "between(t,5.4,5.7))'\" -c:v mpeg4 -q:v 3 -c:a libmp3lame"), 0.1, [True]),
        Case("TS, 4 s + 5 s pause + 4 s", "pause5.ts", ts_cut(4, 5, 4), 0.1, [True, True], cut=True),
        Case("TS, 4 s + 12 s pause + 4 s (closed up)", "pause12.ts", ts_cut(4, 12, 4), 0.1,
             [True, True], cut=True, closed=True),
        Case("TS, two 2 s recordings cut together", "cat2.ts", ts_cut(2, -2, 2), 0.1, [True, True],
             cut=True, closed=True),
    ]


def stream_starts(path):
    """Start times of the file ("format") and of its first video and audio streams."""
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,start_time:format=start_time",
                        "-of", "json", path], capture_output=True, text=True)
    info = json.loads(r.stdout)
    starts = {"format": float(info["format"]["start_time"])}
    for stream in info["streams"]:
        starts.setdefault(stream["codec_type"], float(stream["start_time"]))
    return starts


def probe_streams(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration,nb_frames",
                        "-of", "csv=p=0", path], capture_output=True, text=True)
    streams = {}
    for line in r.stdout.split():
        kind, *rest = line.split(",")
        streams[kind] = rest
    return streams


def frame_times(path):
    """Time of each decoded picture of the first video stream (None when it has none)."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "frame=best_effort_timestamp_time", "-of", "json", path], capture_output=True, text=True)
    frames = json.loads(r.stdout or "{}").get("frames", [])
    return [float(f["best_effort_timestamp_time"]) if "best_effort_timestamp_time" in f else None for f in frames]


def picture_numbers(path):
    """The number each decoded picture shows (None where unreadable)."""
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vsync", "0",
                        "-s", f"{WIDTH}x{HEIGHT}", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"], capture_output=True)
    size = WIDTH * HEIGHT * 3 // 2  # the luma plane first
    numbers = []
    for at in range(0, len(r.stdout) - size + 1, size):
        frame = r.stdout[at:at + WIDTH * HEIGHT]
        top = frame[16 * WIDTH:56 * WIDTH]
        bottom = frame[88 * WIDTH:128 * WIDTH]
        levels = [sum(top) / len(top), sum(bottom) / len(bottom)]
        digits = [round((v - 16) / 7) for v in levels]
        if any(abs(v - (16 + 7 * d)) > 3 or not 0 <= d < 32 for v, d in zip(levels, digits)):
            numbers.append(None)
        else:
            numbers.append(digits[1] * 32 + digits[0])
    return numbers


def picture_report(path, case):
    times, numbers = frame_times(path), picture_numbers(path)
    shown = sorted(case.pictures.items(), key=lambda item: item[1])
    early = wrong = unreadable = 0
    most_early = most_late = 0.0
    for t, n in zip(times, numbers):
        if t is None:
            unreadable += 1
            continue
        on_screen = None
        for number, time in shown:
            if time <= t + TOLERANCE:
                on_screen = (number, time)
        if n is None or n not in case.pictures:
            unreadable += 1
            continue
        time = case.pictures[n]
        if time > t + TOLERANCE:
            early += 1
            most_early = max(most_early, time - t)
        if on_screen and n != on_screen[0]:
            wrong += 1
            most_late = max(most_late, on_screen[1] - time)
    return {"frames": len(numbers), "early": early, "most_early": most_early, "wrong": wrong,
            "most_late": most_late, "unreadable": unreadable}


def beep_onsets(path):
    """Times at which a beep begins in the sound, placed by its time stamps."""
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a",
                        "-af", "aresample=async=1:min_hard_comp=0.001:first_pts=0", "-ac", "1", "-ar", "8000",
                        "-f", "s16le", "-"], capture_output=True)
    samples = array.array("h")
    samples.frombytes(r.stdout[:len(r.stdout) // 2 * 2])
    window = 16  # 2 ms
    levels = [sum(abs(s) for s in samples[i:i + window]) / window for i in range(0, len(samples) - window, window)]
    if not levels:
        return []
    threshold = max(levels) * 0.25
    onsets, quiet = [], 1000
    for i, level in enumerate(levels):
        if level > threshold:
            if quiet >= 200:
                onsets.append(i * window / 8000)
            quiet = 0
        else:
            quiet += 1
    return onsets


def sound_report(path, case):
    onsets = beep_onsets(path)
    errors, missing = [], 0
    for expected in case.beeps:
        near = [o for o in onsets if abs(o - expected) < 0.5]
        if not near:
            missing += 1
        else:
            errors.append(min(near, key=lambda o: abs(o - expected)) - expected)
    return {"first": onsets[0] if onsets else None, "mean": sum(errors) / len(errors) if errors else None,
            "most": max((abs(e) for e in errors), default=None), "missing": missing,
            "extra": len(onsets) - len(errors)}


def report(path, case):
    streams = probe_streams(path)
    row = {"v_duration": float(streams["video"][0]) if "video" in streams else None,
           "a_duration": float(streams["audio"][0]) if "audio" in streams else None}
    row.update(picture_report(path, case))
    if case.beeps:
        row.update(sound_report(path, case))
    return row


def ms(value):
    return "-" if value is None else f"{value * 1000:.0f}"


def seconds(value):
    return "-" if value is None else f"{value:.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runner", help="job_runner.exe to measure (default: the build's)")
    parser.add_argument("--only", nargs="*", help="cases whose name contains one of these words")
    args = parser.parse_args()
    runner, prefix, media, work, env = bench_folders(args.build, "timing", args.runner)
    subprocess.run([os.path.join(SOURCE, "tools/wine-prefix.sh"), prefix], env=env, check=True)

    rows = []
    try:
        for case in cases():
            if args.only and not any(w.lower() in case.name.lower() for w in args.only):
                continue
            source = os.path.join(media, case.file)
            if not os.path.exists(source):
                case.make(source)
            case.expect(source)
            ours, theirs = os.path.join(work, case.file + ".velmora.3gp"), os.path.join(work, case.file + ".ffmpeg.3gp")
            log = os.path.join(work, "log.txt")
            subprocess.run([WINE, runner, log, windows(source), windows(ours)]
                           + ENGINE_ARGS, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", "-i", source] + OUTPUT_ARGS + [theirs],
                           check=True)
            for side, path in (("Velmora", ours), ("ffmpeg", theirs)):
                rows.append((case, side, report(path, case)))
                print(f"{case.name} / {side}: {rows[-1][2]}", flush=True)
    finally:
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)

    print("\n| input | side | video s (expected) | frames | early (most ms) | other picture (most late ms) "
          "| sound s | first beep s | beeps off: mean / most ms (missing) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for case, side, r in rows:
        sound = "-"
        if case.beeps:
            sound = f"{ms(r['mean'])} / {ms(r['most'])} ({r['missing']})"
        first = seconds(r.get("first")) + (f" ({case.beeps[0]:g})" if case.beeps else "")
        print(f"| {case.name} | {side} | {seconds(r['v_duration'])} ({case.end:g}) | {r['frames']} "
              f"| {r['early']} ({ms(r['most_early'])}) | {r['wrong']} ({ms(r['most_late'])}) "
              f"| {seconds(r['a_duration'])} | {first if case.beeps else '-'} | {sound} |")


if __name__ == "__main__":
    main()
