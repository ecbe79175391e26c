# res/wubby_dancer_loop.mp3: 16 bars of D minor at 120 beats per minute, exactly
# 32 s (1,411,200 samples at 44100 Hz), stereo, made to loop with no seam.
# Voices: a driving saw bass in eighths, a low pad, a pulse lead with a
# ping-pong echo, and drums (kick, snare, hats, a tom fill into the loop point).
# Every note is rendered on its own and added into a circular buffer, so tails
# that run past the end come back in at the start; the echo wraps the same way.
# The seam is then a plain continuation of the music, and lame's info frame
# lets gapless decoders (mpg123, ffmpeg) give back exactly those samples.
import numpy as np

from .sounds import RATE, lowpass, note_freq, write_mp3

BPM = 120
BEAT = 60 / BPM
BARS = 16
N = int(round(BARS * 4 * BEAT * RATE))

# Two bars per chord: Dm, Bb, Gm, A (the major A pulls back to D).
CHORDS = [(38, [62, 65, 69]), (34, [62, 65, 70]), (31, [62, 67, 70]), (33, [61, 64, 69])]

# Melody, per two-bar phrase: (beat, length in beats, midi note).
PHRASES = [
    [(0, 1, 69), (1, .5, 74), (1.5, .5, 76), (2, 1.5, 77), (3.5, .5, 76), (4, 1, 74), (5, 1, 69), (6, 1.5, 72), (7.5, .5, 74)],
    [(0, 1.5, 77), (1.5, .5, 76), (2, 1, 74), (3, 1, 77), (4, 2, 74), (6, 1, 70), (7, 1, 72)],
    [(0, 1, 74), (1, .5, 70), (1.5, .5, 69), (2, 2, 67), (4, 1, 70), (5, 1, 74), (6, 1, 79), (7, 1, 77)],
    [(0, 2, 76), (2, 1, 73), (3, 1, 76), (4, 3, 69)],
    [(0, .5, 74), (.5, .5, 77), (1, 1, 81), (2, 1.5, 79), (3.5, .5, 77), (4, 1, 76), (5, 1, 77), (6, 2, 74)],
    [(0, 1, 77), (1, 1, 74), (2, 1, 70), (3, 1, 74), (4, 1.5, 77), (5.5, .5, 79), (6, 2, 77)],
    [(0, 1, 79), (1, 1, 77), (2, 1, 74), (3, 1, 70), (4, 2, 74), (6, 1, 72), (7, 1, 70)],
    [(0, 1.5, 69), (1.5, .5, 73), (2, 1.5, 76), (3.5, .5, 79), (4, 3, 76), (7, 1, 73)],
]


class Mix:
    def __init__(self):
        self.buf = np.zeros((N, 2))

    def add(self, start_beats, x, pan=0.0, gain=1.0):
        """Adds a mono sound at a time in beats, wrapping past the loop's end."""
        start = int(round(start_beats * BEAT * RATE)) % N
        idx = (start + np.arange(len(x))) % N
        left, right = np.sqrt(0.5 * (1 - pan)), np.sqrt(0.5 * (1 + pan))
        np.add.at(self.buf[:, 0], idx, gain * left * x)
        np.add.at(self.buf[:, 1], idx, gain * right * x)


def env_adsr(n, attack, release, sustain_len):
    t = np.arange(n) / RATE
    e = np.minimum(t / attack, 1.0)
    e *= np.where(t < sustain_len, 1.0, np.exp(-(t - sustain_len) / release))
    return e


def saw(phase):
    return 2 * (phase / (2 * np.pi) % 1.0) - 1


def bass_note(midi, beats, accent):
    length = beats * BEAT
    n = int((length + 0.15) * RATE)
    t = np.arange(n) / RATE
    f = note_freq(midi)
    x = 0.6 * saw(2 * np.pi * f * t) + 0.6 * saw(2 * np.pi * f * 1.004 * t) + 0.5 * np.sin(2 * np.pi * f / 2 * t)
    cutoff = 180 + (900 + 500 * accent) * np.exp(-t / 0.07)          # a plucked filter
    x = lowpass(lowpass(x, cutoff), cutoff)
    return x * env_adsr(n, 0.004, 0.04, length * 0.85)


def pad_chord(notes, beats, rng):
    length = beats * BEAT
    n = int((length + 1.2) * RATE)
    t = np.arange(n) / RATE
    left = np.zeros(n)
    right = np.zeros(n)
    for m in notes:
        f = note_freq(m - 12)
        for k, d in enumerate((0.997, 1.003)):
            ph = rng.random() * 2 * np.pi
            v = saw(2 * np.pi * f * d * t + ph)
            (left if k == 0 else right)[:] += v
    e = np.minimum(t / 0.6, 1) * np.where(t < length, 1.0, np.exp(-(t - length) / 0.35))
    return lowpass(left, 700) * e, lowpass(right, 700) * e


def lead_note(midi, beats):
    length = beats * BEAT
    n = int((length + 0.25) * RATE)
    t = np.arange(n) / RATE
    vib = 1 + 0.006 * np.sin(2 * np.pi * 5.2 * t) * np.minimum(t / 0.3, 1)
    phase = 2 * np.pi * np.cumsum(note_freq(midi) * vib) / RATE
    pulse = np.where(np.sin(phase) > 0.3, 1.0, -1.0) * 0.5 + 0.5 * np.sin(phase)   # a narrow pulse
    x = lowpass(pulse, 2600)
    return x * env_adsr(n, 0.01, 0.12, length * 0.9)


def kick(rng):
    t = np.arange(int(0.35 * RATE)) / RATE
    f = 45 + 110 * np.exp(-t / 0.035)
    x = np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t / 0.12)
    x[:60] += rng.standard_normal(60) * np.linspace(0.5, 0, 60)
    return np.tanh(1.5 * x)


def snare(rng):
    t = np.arange(int(0.25 * RATE)) / RATE
    noise = rng.standard_normal(len(t))
    body = np.sin(2 * np.pi * 190 * t) * np.exp(-t / 0.04)
    x = 0.7 * (noise - lowpass(noise, 900)) * np.exp(-t / 0.07) + 0.6 * body
    return x


def hat(rng, open_=False):
    t = np.arange(int((0.25 if open_ else 0.05) * RATE)) / RATE
    noise = rng.standard_normal(len(t))
    x = noise - lowpass(noise, 6000)
    return x * np.exp(-t / (0.08 if open_ else 0.012))


def tom(rng, f0):
    t = np.arange(int(0.3 * RATE)) / RATE
    f = f0 * (1 + 0.5 * np.exp(-t / 0.03))
    return np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t / 0.12)


def compose(rng):
    mix = Mix()
    drums = Mix()
    lead = Mix()
    for bar in range(BARS):
        root, notes = CHORDS[(bar // 2) % 4]
        b0 = bar * 4
        # Bass: eighths, the root with an octave on the last "and".
        for k in range(8):
            m = root + (12 if k in (3, 7) else 0)
            mix.add(b0 + k * 0.5, bass_note(m, 0.45, accent=1.0 if k % 4 == 0 else 0.3), gain=0.42)
        if bar % 2 == 0:
            l, r = pad_chord(notes, 8, rng)
            mix.add(b0, l, pan=-0.7, gain=0.06)
            mix.add(b0, r, pan=0.7, gain=0.06)
        # Drums: kick on 1 and 3 (and the "and" of 3 in odd bars), snare on 2 and 4.
        for beat in (0, 2) + ((2.5,) if bar % 2 else ()):
            drums.add(b0 + beat, kick(rng), gain=0.75)
        last = bar == BARS - 1
        for beat in ((1,) if last else (1, 3)):
            drums.add(b0 + beat, snare(rng), gain=0.5)
        for k in range(8):
            if last and k >= 6:
                continue
            open_ = k == 7 and bar % 4 == 3
            drums.add(b0 + k * 0.5, hat(rng, open_), pan=0.35, gain=(0.16 if k % 2 else 0.1) * (1.4 if open_ else 1))
        if last:   # a tom fill that lands on the loop's first beat
            for i, (beat, f) in enumerate([(2, 170), (2.5, 150), (3, 125), (3.25, 110), (3.5, 95), (3.75, 85)]):
                drums.add(b0 + beat, tom(rng, f), pan=0.4 - 0.16 * i, gain=0.45)
            drums.add(b0 + 3, snare(rng), gain=0.3)
    for p, phrase in enumerate(PHRASES):
        for beat, length, m in phrase:
            lead.add(p * 8 + beat, lead_note(m, length), gain=0.34)
    # Ping-pong echo of the lead, dotted eighth, wrapping round the loop.
    delay = int(round(0.75 * BEAT * RATE))
    echo = np.zeros_like(lead.buf)
    src = lead.buf.copy()
    for k in range(1, 5):
        src = np.roll(src[:, ::-1], delay, axis=0) * 0.42
        echo += src
    return mix.buf + drums.buf + lead.buf + echo


def make_music(res):
    rng = np.random.default_rng(424242)
    x = compose(rng)
    x *= 0.89 / np.max(np.abs(x))
    write_mp3(res / "wubby_dancer_loop.mp3", x, quality='3')
