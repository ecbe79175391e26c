"""Reads the header of a replay file by the layout in docs/replay-format.md,
with Python's own struct and zlib, so the tests check the game's files with a
reader that is not the game's."""
import struct
import zlib

HEADER = struct.Struct("<8sHHfIIIQfII16s")
FIELDS = ("magic", "version", "flags", "tick_period", "seed", "frames", "ticks", "end_hash", "end_distance",
          "checkpoints", "body_bytes", "game_version")


def read_header(path):
    with open(path, "rb") as f:
        data = f.read()
    header = dict(zip(FIELDS, HEADER.unpack_from(data, 0)))
    header["size"] = len(data)
    header["crc_ok"] = zlib.crc32(data[:-4]) == struct.unpack("<I", data[-4:])[0]
    return header


def with_field(data, offset, fmt, value):
    """The bytes with one header field replaced and the checksum made to match."""
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    struct.pack_into("<I", data, len(data) - 4, zlib.crc32(bytes(data[:-4])))
    return bytes(data)
