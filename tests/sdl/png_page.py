"""The game's screen back from a picture the window saved (F12): `page_crc(PATH)` reads the PNG's
stored rows with zlib alone and gives the CRC-32 of its 320x200 attributes, the one the trace's
page copies name, with the picture's size. The picture must be 16 colours at 4:3, a whole
multiple of 320 wide."""

import struct
import zlib


def page_crc(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, {}
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks[kind] = chunks.get(kind, b"") + data[pos + 8:pos + 8 + n]
        pos += 12 + n
    w, h, depth, ctype = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 4 and ctype == 3 and len(chunks[b"PLTE"]) == 48, (depth, ctype)
    assert w % 320 == 0 and h * 4 == w * 3, (w, h)
    k = w // 320
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + w // 2
    page = bytearray()
    for r in range(200):
        y = next(y for y in range(h) if (2 * y + 1) * 200 // (2 * h) == r)
        row = raw[y * stride + 1:(y + 1) * stride]
        for x in range(320):
            b = row[(x * k) // 2]
            page.append(b >> 4 if (x * k) % 2 == 0 else b & 15)
    return "%08x" % zlib.crc32(bytes(page)), w, h
