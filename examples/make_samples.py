#!/usr/bin/env python3
"""Writes the sample files of examples/ (deterministic: run it again, same bytes).

  prom.mcs     a small PROM image: an extended linear address record,
               16-byte data records, the end-of-file record, CR LF
  boot.mem     a memory file with three blocks and comments
  userdata.txt a user data file with comments, blanks and mixed case
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def lcg(seed):
    while True:
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        yield (seed >> 16) & 0xFF


def record(offset, rtype, data):
    body = bytes([len(data), offset >> 8, offset & 0xFF, rtype]) + bytes(data)
    checksum = (-sum(body)) & 0xFF
    return ":" + body.hex().upper() + "%02X" % checksum


def write(name, lines):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def prom():
    rnd = lcg(2026)
    lines = [record(0, 4, [0, 0])]
    for i in range(40):
        lines.append(record(16 * i, 0, [next(rnd) for _ in range(16)]))
    lines.append(record(0, 1, []))
    return lines


def boot_mem():
    rnd = lcg(7)
    lines = ["// boot loader application, three sections", "@00000000"]
    for _ in range(4):
        lines.append(" ".join("%02X%02X%02X%02X" % tuple(next(rnd) for _ in range(4)) for _ in range(4)))
    lines += ["// data section", "@00010000"]
    lines.append(" ".join("%02x" % next(rnd) for _ in range(12)))
    lines += [" // stack and vectors", "@FFFFFFF0", "00000000 00000000 0000FFFC 00000000"]
    return lines


def user_data():
    return [
        "# board identity, written into the PROM behind the bitstream",
        "# serial number",
        "0000 2A7F",
        "# hardware revision, MAC address",
        "0003 00 0a 35 01 fe c2",
        "#calibration words",
        "DEADBEEF cafef00d 0123 4567 89AB CDEF",
        "# end",
    ]


if __name__ == "__main__":
    write("prom.mcs", prom())
    write("boot.mem", boot_mem())
    write("userdata.txt", user_data())
