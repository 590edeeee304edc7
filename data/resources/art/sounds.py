"""The game's sounds and its music loop, synthesised by sox: voices are made one by one
as mono files, mixed, levelled and written as 44.1 kHz mono 16-bit WAV files. That is the
output's rate, and its mixer plays a mono sound on both channels: a stereo copy of the mono
mix would only double what a loaded sound holds. sox runs repeatable (-R: fixed seeds for
its noise) and undithered (-D), so every build writes the same bytes."""
import os
import subprocess

RATE = "44100"
# Effects that may follow a synth in a chain; the voice is turned down before the first of
# them, so that filters and mixing keep clear of clipping (every sound is levelled last).
EFFECTS = {"lowpass", "highpass", "bandpass", "tremolo", "fade", "vol", "trim", "pad"}
HEADROOM = ["gain", "-10"]


class Mixer:
    def __init__(self, work, out):
        self.folder = os.path.join(work, "sounds")
        os.makedirs(self.folder, exist_ok=True)
        self.out = out
        self.count = 0

    def voice(self, *chains):
        """A mono voice: each chain is one synth call and its effects, played one after
        the other (sox's ':' between effect chains)."""
        self.count += 1
        path = os.path.join(self.folder, "v%03d.wav" % self.count)
        args = ["sox", "-R", "-D", "-r", RATE, "-c", "1", "-n", "-b", "16", path]
        for i, chain in enumerate(chains):
            if i:
                args.append(":")
            words = chain.split()
            first = next((k for k, w in enumerate(words) if k and w in EFFECTS), len(words))
            args += words[:first] + HEADROOM + words[first:]
        subprocess.run(args, check=True)
        return path

    def at(self, seconds, *chains):
        """A voice that starts after `seconds` of silence."""
        return self.voice(*chains) if not seconds else self.padded(self.voice(*chains), seconds)

    def padded(self, path, seconds):
        padded = path[:-4] + "_p.wav"
        subprocess.run(["sox", "-R", "-D", path, padded, "pad", str(seconds)], check=True)
        return padded

    def mix(self, name, voices, effects="", level=-3):
        """Mixes (volume, voice) pairs into the bundle's audio/<name>.wav, levelled so its
        peak stands `level` dB under full scale."""
        args = ["sox", "-R", "-D", "-m"] if len(voices) > 1 else ["sox", "-R", "-D"]
        # The volumes are shares of the mix, which then is levelled.
        total = sum(volume for volume, _ in voices)
        for volume, path in voices:
            args += ["-v", "%.4f" % (volume / total), path]
        target = os.path.join(self.out, "audio", name + ".wav")
        args += ["-r", RATE, "-c", "1", "-b", "16", target]
        args += effects.split() + ["gain", "-n", str(level)]
        subprocess.run(args, check=True)


def effects(m):
    # The launch: the spring's thump and twang under a rushing whoosh.
    m.mix("launch", [
        (0.9, m.voice("synth 0.22 sine 170-55 fade l 0 0.22 0.2")),
        (0.5, m.voice("synth 0.4 pluck 196 fade 0 0.4 0.34")),
        (0.7, m.voice("synth 0.5 pinknoise highpass 300 lowpass 2600 fade q 0.06 0.5 0.38")),
    ])
    # Pulling the spring back: a creaking rasp.
    m.mix("stretch", [
        (0.7, m.voice("synth 0.6 square 70-105 lowpass 900 tremolo 17 70 fade h 0.05 0.6 0.18")),
        (0.3, m.voice("synth 0.6 brownnoise bandpass 1400 400 tremolo 23 90 fade h 0.05 0.6 0.2")),
    ], level=-6)
    # Wood: a pitched knock; breaking, a crack and splintering knocks.
    m.mix("wood_hit", [
        (0.8, m.voice("synth 0.16 sine 310 fade l 0 0.16 0.15")),
        (0.4, m.voice("synth 0.12 sine 560 fade l 0 0.12 0.11")),
        (0.5, m.voice("synth 0.05 brownnoise bandpass 900 500 fade l 0 0.05 0.045")),
    ])
    m.mix("wood_break", [
        (0.8, m.voice("synth 0.06 whitenoise highpass 1200 fade l 0 0.06 0.055")),
        (0.6, m.voice("synth 0.5 brownnoise lowpass 1800 tremolo 31 95 fade l 0 0.5 0.45")),
        (0.5, m.at(0.05, "synth 0.3 pluck 150 fade 0 0.3 0.25")),
        (0.4, m.at(0.14, "synth 0.25 pluck 205 fade 0 0.25 0.2")),
        (0.3, m.at(0.24, "synth 0.2 sine 330 fade l 0 0.2 0.18")),
    ])
    # Stone: a dull thud; breaking, a rumble with chips falling.
    m.mix("stone_hit", [
        (0.9, m.voice("synth 0.22 sine 95-55 fade l 0 0.22 0.2")),
        (0.6, m.voice("synth 0.18 brownnoise lowpass 500 fade l 0 0.18 0.16")),
    ])
    chips = [(0.35, m.at(t, "synth 0.06 pinknoise bandpass %d 600 fade l 0 0.06 0.055" % f))
             for t, f in ((0.08, 2200), (0.19, 1800), (0.31, 2600), (0.45, 2000), (0.58, 2400))]
    m.mix("stone_break", [
        (0.8, m.voice("synth 0.8 brownnoise lowpass 700 tremolo 13 80 fade l 0 0.8 0.7")),
        (0.6, m.voice("synth 0.3 sine 80-45 fade l 0 0.3 0.28")),
    ] + chips)
    # Glass: a clink of bright partials; breaking, a burst and falling tinkles.
    m.mix("glass_hit", [
        (0.6, m.voice("synth 0.35 sine 2320 fade l 0 0.35 0.33")),
        (0.4, m.voice("synth 0.25 sine 3530 fade l 0 0.25 0.24")),
        (0.25, m.voice("synth 0.15 sine 5110 fade l 0 0.15 0.14")),
        (0.3, m.voice("synth 0.02 whitenoise highpass 4000 fade l 0 0.02 0.018")),
    ])
    tinkles = [(0.3, m.at(t, "synth 0.22 sine %d fade l 0 0.22 0.21" % f))
               for t, f in ((0.04, 3100), (0.11, 4200), (0.19, 2700), (0.27, 4800), (0.36, 3600),
                            (0.47, 5200), (0.6, 3900))]
    m.mix("glass_break", [
        (0.7, m.voice("synth 0.3 whitenoise highpass 2500 fade l 0 0.3 0.28")),
    ] + tinkles)
    # The glimmers: a wobbling boing when hit, a rising pop and a sparkle when they go.
    m.mix("glimmer_hit", [
        (0.7, m.voice("synth 0.32 sine 430-760 tremolo 19 40 fade l 0 0.32 0.28")),
        (0.3, m.voice("synth 0.32 sine 860-1520 fade l 0 0.32 0.28")),
    ])
    m.mix("glimmer_pop", [
        (0.8, m.voice("synth 0.12 sine 300-1800 fade l 0 0.12 0.06")),
        (0.4, m.voice("synth 0.03 pinknoise fade l 0 0.03 0.028")),
        (0.4, m.at(0.1, "synth 0.3 sine 2640 fade l 0 0.3 0.28")),
        (0.3, m.at(0.16, "synth 0.25 sine 3520 fade l 0 0.25 0.24")),
    ])
    # Winning: a rising arpeggio into a held chord; losing: a sagging four-note fall.
    arpeggio = ["synth 0.14 pluck %s fade 0 0.14 0.03" % n for n in ("C5", "E5", "G5")]
    m.mix("win", [
        (0.7, m.voice(*arpeggio, "synth 1.1 pluck C6 fade 0 1.1 0.8")),
        (0.4, m.at(0.42, "synth 1.1 triangle C5 fade h 0.02 1.1 0.7")),
        (0.35, m.at(0.42, "synth 1.1 triangle E5 fade h 0.02 1.1 0.7")),
        (0.35, m.at(0.42, "synth 1.1 triangle G5 fade h 0.02 1.1 0.7")),
    ])
    m.mix("lose", [
        (0.8, m.voice("synth 0.28 triangle G4 fade h 0.02 0.28 0.05",
                      "synth 0.28 triangle F#4 fade h 0.02 0.28 0.05",
                      "synth 0.28 triangle F4 fade h 0.02 0.28 0.05",
                      "synth 0.8 triangle E4 tremolo 6 30 fade h 0.02 0.8 0.5")),
        (0.3, m.voice("synth 1.64 triangle C3 fade h 0.05 1.64 0.6")),
    ], effects="lowpass 2500")
    # Interface: a short click and the tick of score counting up.
    m.mix("click", [
        (0.8, m.voice("synth 0.045 sine 1760 fade l 0 0.045 0.04")),
        (0.3, m.voice("synth 0.01 whitenoise highpass 3000 fade l 0 0.01 0.009")),
    ], level=-6)
    m.mix("score_tick", [(0.8, m.voice("synth 0.06 sine 2637 fade l 0 0.06 0.055"))], level=-8)


# The music: 16 bars at 120 beats a minute over C, A minor, F and G, 32 seconds in all.
BEAT = 0.5
CHORDS = {"C": ("C2", "C3", "E3", "G3"), "Am": ("A1", "A2", "C3", "E3"),
          "F": ("F1", "F2", "A2", "C3"), "G": ("G1", "G2", "B2", "D3")}
PROGRESSION = ["C", "Am", "F", "G"] * 4
# The tune, bar by bar: (note, beats); None rests.
MELODY = [
    [("E4", 1), ("G4", 1), ("A4", 0.5), ("G4", 0.5), ("E4", 1)],
    [("C5", 1.5), ("A4", 0.5), ("G4", 2)],
    [("A4", 1), ("C5", 1), ("D5", 0.5), ("C5", 0.5), ("A4", 1)],
    [("G4", 1), ("E4", 1), ("D4", 2)],
    [("E4", 1), ("G4", 1), ("C5", 1), ("D5", 1)],
    [("E5", 1.5), ("D5", 0.5), ("C5", 2)],
    [("A4", 1), ("C5", 0.5), ("A4", 0.5), ("G4", 1), ("E4", 1)],
    [("D4", 1), ("E4", 1), ("G4", 2)],
    [("E4", 1), ("G4", 1), ("A4", 0.5), ("G4", 0.5), ("E4", 1)],
    [("C5", 1.5), ("A4", 0.5), ("G4", 2)],
    [("A4", 1), ("C5", 1), ("D5", 0.5), ("C5", 0.5), ("A4", 1)],
    [("G4", 1), ("A4", 1), ("B4", 2)],
    [("C5", 1), ("E5", 1), ("D5", 0.5), ("C5", 0.5), ("A4", 1)],
    [("C5", 1), ("A4", 1), ("G4", 1), ("E4", 1)],
    [("F4", 1), ("A4", 1), ("G4", 1), ("D4", 1)],
    [("E4", 1.5), ("D4", 0.5), ("C4", 1), (None, 1)],
]


def note(pitch, seconds, voice):
    if pitch is None:
        return "synth %g sine 440 vol 0" % seconds
    if voice == "lead":
        return "synth %g triangle %s fade h 0.015 %g 0.08" % (seconds, pitch, seconds)
    return "synth %g pluck %s fade 0 %g %g" % (seconds, pitch, seconds, min(0.3, seconds / 2))


def music(m):
    bar = 4 * BEAT
    lead = m.voice(*(note(p, beats * BEAT, "lead") for notes in MELODY for p, beats in notes))
    # The chords strummed on each half bar, their notes a little apart; the bass on the beat.
    strums = []
    for part in range(1, 4):
        chains = []
        for name in PROGRESSION:
            for _ in range(2):
                chains.append(note(CHORDS[name][part], bar / 2, "pluck"))
        strums.append(m.at(0.012 * part, *chains))
    bass = m.voice(*(note(CHORDS[name][0], BEAT, "pluck") for name in PROGRESSION for _ in range(4)))
    # A soft tick on every off-beat.
    ticks = m.at(BEAT / 2, *(("synth 0.04 whitenoise highpass 6000 fade l 0 0.04 0.035",
                              "synth %g sine 440 vol 0" % (BEAT - 0.04)) * (len(PROGRESSION) * 4 - 1)),
                 "synth 0.04 whitenoise highpass 6000 fade l 0 0.04 0.035")
    length = bar * len(PROGRESSION)
    # Cut to the loop's length and faded in and out over a few milliseconds, so the end
    # meets the start without a click.
    m.mix("music_meadow", [(0.55, lead)] + [(0.3, s) for s in strums] + [(0.5, bass), (0.12, ticks)],
          effects="trim 0 %g fade h 0.005 %g 0.4" % (length, length), level=-4)


def make(out, work):
    m = Mixer(work, out)
    effects(m)
    music(m)
