#!/usr/bin/env python3
"""Writes the program's short sound resources (8 kHz, 8-bit mono PCM tones) into resources/sounds.

Run again only to change a sound; the WAV files are kept in the repository.
"""
import math
import os
import struct
import sys

RATE = 8000

def tone(parts):
    samples = bytearray()
    for freq, ms in parts:
        n = RATE * ms // 1000
        for i in range(n):
            env = min(1.0, i / 80, (n - i) / 80)
            v = 0 if freq == 0 else math.sin(2 * math.pi * freq * i / RATE) * 0.6 * env
            samples.append(int(128 + 127 * v))
    return samples

def wav(data):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body

SOUNDS = {
    "CONNECTING": [(660, 120), (0, 60), (660, 120)],
    "ERROR": [(220, 350)],
    "FOUNDETWAV": [(523, 120), (659, 120), (784, 120), (1047, 240)],
    "READY": [(880, 150)],
    "WHALEWAV": [(180 + 20 * k, 40) for k in range(12)] + [(420 - 20 * k, 40) for k in range(12)],
}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "sounds")
os.makedirs(out, exist_ok=True)
for name, parts in SOUNDS.items():
    with open(os.path.join(out, name + ".wav"), "wb") as f:
        f.write(wav(tone(parts)))
