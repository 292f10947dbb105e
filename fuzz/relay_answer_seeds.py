#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/relay_answer_fuzz/: rendezvous answers as
they come over TLS (header 0x10, length / 4, type, 0, then NUL-padded text)."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "relay_answer_fuzz")


def message(kind, text):
    payload = text + b"\0" * (4 - len(text) % 4)
    return bytes([0x10, len(payload) // 4, kind, 0]) + payload


seeds = {
    "exchange": message(1, b"probe-1\nsession ok\n") + message(69, b"203.0.113.5\n40001\n192.168.1.20\n40000\n"),
    "refusal": message(1, b"ER\nno such session\n"),
    "no-line-feed": message(1, b"probe"),
    "long-probe": message(1, b"p" * 200 + b"\n"),
    "peer-three-lines": message(69, b"203.0.113.5\n40001\n192.168.1.20\n"),
    "peer-bad-port": message(69, b"203.0.113.5\n65536\n192.168.1.20\n40000\n"),
    "bad-mark": b"\x11\x02\x01\x00probe\n\x00\x00",
    "length-past-buffer": b"\x10\x40\x01\x00" + b"x" * 256,
    "type-70": b"\x10\x01\x46\x00ok\n\x00",
    "cut": message(1, b"probe-1\nsession ok\n")[:-3],
    "then-datagram": message(1, b"probe-1\n") + b"qrobe-1\x00",
    "then-udt": message(1, b"probe-1\n") + bytes([0x80] + [0] * 18 + [4]) + b"\x00" * 28,
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
