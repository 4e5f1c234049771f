"""A minimal TIFF encoder: one uncompressed strip, 8 bits per sample, little-endian.

Enough for the proof tiles of the test proof server: CMYK (separated) or RGB pixels,
a resolution and an optional embedded ICC profile.
"""
import struct

_SHORT, _LONG, _RATIONAL, _UNDEFINED = 3, 4, 5, 7
_TYPE_SIZE = {_SHORT: 2, _LONG: 4, _RATIONAL: 8, _UNDEFINED: 1}


def encode(width, height, samples_per_pixel, pixels, dpi=72, cmyk=True, icc=None):
    """Returns the bytes of a TIFF file holding pixels (rows top to bottom, samples
    interleaved, 8 bits each)."""
    if width < 1 or height < 1:
        raise ValueError("empty image")
    if len(pixels) != width * height * samples_per_pixel:
        raise ValueError("pixel data has %d bytes, expected %d"
                         % (len(pixels), width * height * samples_per_pixel))
    photometric = 5 if cmyk else 2
    dpi_rational = (int(round(dpi * 100)), 100)
    # (tag, type, values); values are a list of ints, or bytes for UNDEFINED.
    entries = [
        (256, _LONG, [width]),
        (257, _LONG, [height]),
        (258, _SHORT, [8] * samples_per_pixel),
        (259, _SHORT, [1]),
        (262, _SHORT, [photometric]),
        (273, _LONG, [0]),  # strip offset, patched below
        (277, _SHORT, [samples_per_pixel]),
        (278, _LONG, [height]),
        (279, _LONG, [len(pixels)]),
        (282, _RATIONAL, [dpi_rational]),
        (283, _RATIONAL, [dpi_rational]),
        (284, _SHORT, [1]),
        (296, _SHORT, [2]),
    ]
    if cmyk:
        entries.append((332, _SHORT, [1]))  # InkSet: CMYK
        if samples_per_pixel > 4:
            entries.append((338, _SHORT, [0] * (samples_per_pixel - 4)))
    if icc:
        entries.append((34675, _UNDEFINED, bytes(icc)))
    entries.sort(key=lambda e: e[0])

    header_size = 8
    ifd_size = 2 + 12 * len(entries) + 4
    extra = bytearray()
    extra_base = header_size + ifd_size
    packed = []
    for tag, typ, values in entries:
        if typ == _UNDEFINED:
            raw = values
            count = len(raw)
        elif typ == _RATIONAL:
            raw = b"".join(struct.pack("<II", n, d) for n, d in values)
            count = len(values)
        elif typ == _SHORT:
            raw = struct.pack("<%dH" % len(values), *values)
            count = len(values)
        else:
            raw = struct.pack("<%dI" % len(values), *values)
            count = len(values)
        packed.append([tag, typ, count, raw])
        if len(raw) > 4:
            if len(extra) % 2:
                extra.append(0)
            packed[-1].append(extra_base + len(extra))
            extra += raw
    pixel_offset = extra_base + len(extra)
    if pixel_offset % 2:
        extra.append(0)
        pixel_offset += 1

    out = bytearray(b"II*\x00" + struct.pack("<I", header_size))
    out += struct.pack("<H", len(entries))
    for item in packed:
        tag, typ, count, raw = item[:4]
        if tag == 273:
            raw = struct.pack("<I", pixel_offset)
        if len(raw) > 4:
            out += struct.pack("<HHII", tag, typ, count, item[4])
        else:
            out += struct.pack("<HHI", tag, typ, count) + raw.ljust(4, b"\x00")
    out += struct.pack("<I", 0)
    out += extra
    out += pixels
    return bytes(out)


def decode_header(data):
    """Reads the first IFD of a little-endian TIFF: {tag: values}. Used by the tests."""
    if data[:4] != b"II*\x00":
        raise ValueError("not a little-endian TIFF")
    (offset,) = struct.unpack_from("<I", data, 4)
    (count,) = struct.unpack_from("<H", data, offset)
    tags = {}
    for i in range(count):
        tag, typ, n, value = struct.unpack_from("<HHII", data, offset + 2 + 12 * i)
        size = _TYPE_SIZE.get(typ, 1) * n
        start = offset + 2 + 12 * i + 8 if size <= 4 else value
        raw = data[start:start + size]
        if typ == _SHORT:
            tags[tag] = list(struct.unpack("<%dH" % n, raw))
        elif typ == _LONG:
            tags[tag] = list(struct.unpack("<%dI" % n, raw))
        elif typ == _RATIONAL:
            tags[tag] = [struct.unpack_from("<II", raw, 8 * k) for k in range(n)]
        else:
            tags[tag] = raw
    return tags
