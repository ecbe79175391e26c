# The five sound effects, synthesised with numpy (44100 Hz):
#  res/walker-hit1.wav, res/walker-hit2.wav  two different heavy thumps
#  res/hit-shield.wav                        a bright metallic ping
#  res/gunshot.mp3                           a sharp shot with a short tail
#  res/lose.wav                              a short falling jingle
# The game plays them at 0.25-1.0 of full scale (its volumes times the global
# 0.5) against music at 0.075, so each is mastered near full scale.
import pathlib
import subprocess
import tempfile
import wave

import numpy as np

RATE = 44100


def seconds(n):
    return np.arange(int(RATE * n)) / RATE


def lowpass(x, cutoff):
    """One-pole low-pass, cutoff in Hz (a scalar or one value per sample)."""
    a = np.exp(-2 * np.pi * np.broadcast_to(np.asarray(cutoff, float), x.shape) / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc = (1 - a[i]) * x[i] + a[i] * acc
        y[i] = acc
    return y


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def normalise(x, peak):
    return x * (peak / np.max(np.abs(x)))


def fade_edges(x, ms_in=1.0, ms_out=8.0):
    """No clicks: a short ramp at both ends, the last sample exactly zero."""
    n_in, n_out = int(RATE * ms_in / 1000), int(RATE * ms_out / 1000)
    x = x.copy()
    x[:n_in] *= np.linspace(0, 1, n_in)
    x[-n_out:] *= np.linspace(1, 0, n_out)
    return x


def write_wav(path, x):
    """16-bit PCM; x is one channel (n) or interleaved stereo (n x 2)."""
    pcm = np.round(np.clip(x, -1, 1) * 32767).astype('<i2')
    with wave.open(str(path), 'wb') as w:
        w.setnchannels(1 if x.ndim == 1 else x.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def write_mp3(path, x, quality='2'):
    """Encodes with lame through a temporary WAV. The LAME info frame is kept (it
    tells gapless decoders such as mpg123 the encoder delay and padding, so the
    decoded length equals the input's); no ID3 tag is written."""
    mode = 'm' if x.ndim == 1 else 'j'
    with tempfile.TemporaryDirectory() as tmp:
        wav = pathlib.Path(tmp) / "in.wav"
        write_wav(wav, x)
        subprocess.run(['lame', '--quiet', '-m', mode, '-V', quality, '--noreplaygain', str(wav), str(path)],
                       check=True)


def thump(rng, f0, f1, drop, length, grit, body_decay):
    t = seconds(length)
    freq = f1 + (f0 - f1) * np.exp(-t / drop)
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    body = np.sin(phase) * np.exp(-t / body_decay)
    body += 0.35 * np.sin(2 * phase + 0.5) * np.exp(-t / (body_decay * 0.5))
    noise = rng.standard_normal(len(t))
    crunch = lowpass(noise, 1800) * np.exp(-t / 0.025) * grit
    x = np.tanh(2.2 * (body + crunch))          # a little saturation for weight
    return x


def walker_hit1(rng):
    x = thump(rng, f0=150, f1=48, drop=0.045, length=0.45, grit=1.2, body_decay=0.11)
    return fade_edges(normalise(x, 0.95))


def walker_hit2(rng):
    # Lower and dirtier, with a second smaller knock: a club on a body.
    x = thump(rng, f0=115, f1=38, drop=0.06, length=0.55, grit=1.8, body_decay=0.14)
    k = thump(rng, f0=220, f1=80, drop=0.02, length=0.2, grit=0.8, body_decay=0.04)
    start = int(0.055 * RATE)
    x[start:start + len(k)] += 0.45 * k
    return fade_edges(normalise(x, 0.95))


def hit_shield(rng):
    t = seconds(0.7)
    f0 = 1320.0
    x = np.zeros_like(t)
    # Inharmonic partials of a struck plate, the high ones dying first.
    for ratio, amp, decay in [(1.0, 1.0, 0.28), (2.32, 0.55, 0.16), (3.86, 0.4, 0.09), (5.41, 0.25, 0.05), (7.1, 0.15, 0.03)]:
        x += amp * np.sin(2 * np.pi * f0 * ratio * t + ratio) * np.exp(-t / decay)
    x *= 1 + 0.15 * np.sin(2 * np.pi * 7 * t)                 # a slight shimmer
    click = highpass(rng.standard_normal(len(t)), 3000) * np.exp(-t / 0.003)
    x += 0.8 * click
    return fade_edges(normalise(x, 0.9), ms_in=0.3)


def gunshot(rng):
    t = seconds(0.9)
    noise = rng.standard_normal(len(t))
    crack = highpass(noise, 1200) * np.exp(-t / 0.012)
    blast = lowpass(noise, 2500) * np.exp(-t / 0.05)
    boom = np.sin(2 * np.pi * np.cumsum(50 + 90 * np.exp(-t / 0.03)) / RATE) * np.exp(-t / 0.09)
    tail = lowpass(noise, lowpass_sweep(t)) * np.exp(-t / 0.22) * 0.5      # the cave answering
    x = 1.3 * crack + 0.9 * blast + 1.2 * boom + tail
    x = np.tanh(1.6 * x)
    return fade_edges(normalise(x, 0.85), ms_in=0.2, ms_out=40)


def lowpass_sweep(t):
    return 300 + 2500 * np.exp(-t / 0.15)


def note_freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def lose(rng):
    # A falling minor line, the last note long with a widening vibrato.
    notes = [(76, 0.13), (72, 0.13), (69, 0.13), (65, 0.16), (64, 0.9)]
    parts = []
    for i, (m, d) in enumerate(notes):
        t = seconds(d + 0.12)
        vib = 1 + (0.012 * np.sin(2 * np.pi * 5.5 * t) * np.minimum(t / 0.4, 1) if i == len(notes) - 1 else 0)
        phase = 2 * np.pi * np.cumsum(note_freq(m) * vib) / RATE
        # A soft square: odd harmonics, rounded off.
        tone = np.sin(phase) + 0.3 * np.sin(3 * phase) + 0.12 * np.sin(5 * phase)
        env = np.minimum(t / 0.006, 1) * np.exp(-t / (0.5 if i == len(notes) - 1 else 0.18))
        sub = 0.5 * np.sin(phase / 2) * env
        parts.append((tone * env + sub, d))
    total = int(RATE * (sum(d for _, d in notes) + 0.2))
    x = np.zeros(total)
    pos = 0
    for p, d in parts:
        end = min(total, pos + len(p))
        x[pos:end] += p[:end - pos]
        pos += int(RATE * d)
    return fade_edges(normalise(x, 0.8), ms_out=60)


def make_sounds(res):
    rng = np.random.default_rng(7001)
    write_wav(res / "walker-hit1.wav", walker_hit1(rng))
    write_wav(res / "walker-hit2.wav", walker_hit2(rng))
    write_wav(res / "hit-shield.wav", hit_shield(rng))
    write_wav(res / "lose.wav", lose(rng))
    write_mp3(res / "gunshot.mp3", gunshot(rng))
