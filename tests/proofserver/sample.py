"""The sample proof of the test proof server: a small CMYK image as a tile folder,
its profile, a user icon and the few other files a proof session fetches.

Run as a script to write the files into a folder:
    python3 tests/proofserver/sample.py --out DIR
"""
import argparse
import fcntl
import hashlib
import os
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import photos  # noqa: E402
import tiff  # noqa: E402

CMYK_PROFILE = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
RGB_PROFILE = "/usr/share/color/icc/ghostscript/default_rgb.icc"

PROOF_ID = 101
IMAGE_FOLDER = "ProofImages/101/sample_cmyk.tiles"
# The same picture delivered as RGB tiles: its scan profile is the RGB profile and its
# source profile the CMYK one, so a client shows it converted to CMYK.
RGB_IMAGE_FOLDER = "ProofImages/101/sample_rgb.tiles"
# A six-channel separation: CMYK and two spot inks whose names hold a blank, with their
# spectral definitions beside the tiles.
SPOT_IMAGE_FOLDER = "ProofImages/101/sample_spots.tiles"
# A five-channel separation: CMYK and one spot ink whose name ends in its solid's Lab
# ("Lumi Orange L a b"), with its definition beside the tiles.
LAB_SPOT_IMAGE_FOLDER = "ProofImages/101/sample_labspot.tiles"
# A portrait page (taller than wide) in CMYK: the sample's ink ramps turned upright.
PORTRAIT_IMAGE_FOLDER = "ProofImages/101/sample_portrait.tiles"
PORTRAIT_WIDTH = 400
PORTRAIT_HEIGHT = 600
ICON_SIZE = (150, 100)
IMAGE_WIDTH = 600
IMAGE_HEIGHT = 400
TILE_SIZE = 256
IMAGE_DPI = 150
CHANNEL_NAMES = ["Cyan", "Magenta", "Yellow", "Black"]
CHANNEL_COLORS = ["cmyk(100(comma)0(comma)0(comma)0)", "cmyk(0(comma)100(comma)0(comma)0)",
                  "cmyk(0(comma)0(comma)100(comma)0)", "cmyk(0(comma)0(comma)0(comma)100)"]
# Profile ids as the proof description and "/Profiles/<id>.icc" know them.
PROFILES = [
    {"id": 1, "name": "Ghostscript default CMYK", "source": CMYK_PROFILE},
    {"id": 2, "name": "Ghostscript default RGB", "source": RGB_PROFILE},
]


def level_count(width, height, tile):
    n = (max(width, height) + tile - 1) // tile
    levels = 1
    while n > 1:
        n = (n + 1) // 2
        levels += 1
    return levels


def tile_name(level, x, y):
    return "L%02d_Q0_Y%05d_X%05d.tif" % (level, y, x)


# A row of flat patches under the ramps, at CMYK values that are nodes of a 16-point
# grid (multiples of 17 in 8 bits), so a renderer's table lookup at them is exact and a
# test can compare a patch read from the screen with a plain profile conversion.
PATCH_VALUES = [
    ("C100", (255, 0, 0, 0)),
    ("M100", (0, 255, 0, 0)),
    ("Y100", (0, 0, 255, 0)),
    ("K100", (0, 0, 0, 255)),
    ("C40 M40 Y40", (102, 102, 102, 0)),
    ("C20 M60 Y80", (51, 153, 204, 0)),
    ("Paper", (0, 0, 0, 0)),
]
RAMP_HEIGHT = 300    # the ink ramps fill the top 300 rows of level 0
PATCH_TOP = 310      # the patch row, in level 0 pixels
PATCH_HEIGHT = 80
PATCH_LEFT = 10
PATCH_PITCH = 84
PATCH_WIDTH = 76


def patch_rects():
    """[(name, (c, m, y, k), (x, y, width, height))] of the patch row at level 0."""
    return [(name, cmyk, (PATCH_LEFT + i * PATCH_PITCH, PATCH_TOP, PATCH_WIDTH, PATCH_HEIGHT))
            for i, (name, cmyk) in enumerate(PATCH_VALUES)]


def _patch_at(level_width, x, y):
    """The CMYK value of the patch covering level pixel (x, y), or None."""
    scale = IMAGE_WIDTH / float(level_width)  # level 0 pixels per level pixel
    x0, y0 = x * scale, y * scale
    if not PATCH_TOP <= y0 < PATCH_TOP + PATCH_HEIGHT:
        return None
    for _, cmyk, (px, _py, pw, _ph) in patch_rects():
        if px <= x0 < px + pw:
            return cmyk
    return None


def _pixel_rows(level_width, level_height, x0, y0, w, h):
    """CMYK pixels of a tile of the sample picture: four ink ramps across the width, one
    band per ink from top to bottom, the patch row below them on paper, and a black
    frame, drawn at any level."""
    ramp_height = max(1, (level_height * RAMP_HEIGHT) // IMAGE_HEIGHT)
    rows = []
    for y in range(y0, y0 + h):
        row = bytearray(w * 4)
        for i, x in enumerate(range(x0, x0 + w)):
            p = i * 4
            if x < 2 or y < 2 or x >= level_width - 2 or y >= level_height - 2:
                row[p + 3] = 255
            elif y < ramp_height:
                band = min(3, (y * 4) // ramp_height)
                row[p + band] = (x * 255) // max(1, level_width - 1)
            else:
                patch = _patch_at(level_width, x, y)
                if patch:
                    row[p:p + 4] = bytes(patch)
        rows.append(bytes(row))
    return b"".join(rows)


def rgb_of(cmyk_pixels):
    """A plain RGB rendering of CMYK pixels (each ink takes away its complement): the
    RGB sample's tiles and the icons. Not colour managed, only recognisable."""
    out = bytearray(len(cmyk_pixels) // 4 * 3)
    for i in range(len(cmyk_pixels) // 4):
        c, m, y, k = cmyk_pixels[i * 4:i * 4 + 4]
        out[i * 3] = (255 - c) * (255 - k) // 255
        out[i * 3 + 1] = (255 - m) * (255 - k) // 255
        out[i * 3 + 2] = (255 - y) * (255 - k) // 255
    return bytes(out)


def jpeg_bytes(width, height, rgb):
    """A baseline JPEG of RGB pixels, encoded by Debian's cjpeg (libjpeg-turbo-progs)."""
    ppm = b"P6 %d %d 255\n" % (width, height) + rgb
    run = subprocess.run(["cjpeg", "-quality", "85"], input=ppm, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    if run.returncode != 0 or not run.stdout.startswith(b"\xff\xd8"):
        raise RuntimeError("cjpeg failed: " + run.stderr.decode("utf-8", "replace"))
    return run.stdout


def png_bytes(width, height, rgb):
    """A plain one-colour RGB PNG (the user icon and the empty-folder picture)."""
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def md5_file(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def image_properties(profile_name, fingerprint, rgb=False, width=IMAGE_WIDTH, height=IMAGE_HEIGHT):
    tiles = 0
    for level in range(level_count(width, height, TILE_SIZE)):
        w, h = width >> level, height >> level
        tiles += ((w + TILE_SIZE - 1) // TILE_SIZE) * ((h + TILE_SIZE - 1) // TILE_SIZE)
    attrs = [("WIDTH", width), ("HEIGHT", height), ("NUMTILES", tiles),
             ("NUMIMAGES", 1), ("VERSION", "0.999"), ("TILESIZE", TILE_SIZE), ("SPP", 3 if rgb else 4),
             ("BPS", 8), ("ISCMYK", 0 if rgb else 1), ("ISNCOLOR", 0), ("DPI", IMAGE_DPI),
             ("CHANNELNAMES", "" if rgb else ",".join(CHANNEL_NAMES)),
             ("CHANNELCOLORS", "" if rgb else ",".join(CHANNEL_COLORS)),
             ("PROFILENAME", profile_name), ("PROFILEFINGERPRINT", fingerprint)]
    body = " ".join('%s="%s"' % (k, v) for k, v in attrs)
    return '<?xml version="1.0" encoding="UTF-8"?>\n<IMAGEPROPERTIES %s/>\n' % body


SPOT_DEFINITIONS = """CGATS.17
ORIGINATOR "Lumivane test proof server"
DESCRIPTOR "Process inks of the sample proof"
NUMBER_OF_FIELDS 4
BEGIN_DATA_FORMAT
SAMPLE_ID LAB_L LAB_A LAB_B
END_DATA_FORMAT
NUMBER_OF_SETS 5
BEGIN_DATA
Paper 95.00 0.00 -2.00
Cyan 55.00 -37.00 -50.00
Magenta 48.00 74.00 -3.00
Yellow 89.00 -5.00 93.00
Black 16.00 0.00 0.00
END_DATA
"""


# ---- the six-channel sample with two spot inks ----

SPOT_NAMES = ["Lumi Orange", "Lumi Green"]
# The spots' own colours as a separation program lists them (CMYK equivalents, percent).
SPOT_CHANNEL_COLORS = ["cmyk(0(comma)60(comma)100(comma)0)", "cmyk(80(comma)0(comma)100(comma)0)"]
SPOT_PATCH_TOP = 10
SPOT_PATCH_HEIGHT = 130


def spot_patch_rects():
    """[(spot name, channel, (x, y, width, height))] of the solid spot areas at level 0: each
    spot alone at 100 % on the paper."""
    return [(name, 4 + i, (10 + i * 300, SPOT_PATCH_TOP, 280, SPOT_PATCH_HEIGHT))
            for i, name in enumerate(SPOT_NAMES)]


def _six_channel_rows(level_width, level_height, x0, y0, w, h):
    """Six-channel pixels of a tile of the spot sample: the two solid spot areas at the top,
    the process patch row of the CMYK sample below, a black frame, paper elsewhere."""
    scale = IMAGE_WIDTH / float(level_width)
    out = bytearray(w * h * 6)
    for j, y in enumerate(range(y0, y0 + h)):
        for i, x in enumerate(range(x0, x0 + w)):
            p = (j * w + i) * 6
            if x < 2 or y < 2 or x >= level_width - 2 or y >= level_height - 2:
                out[p + 3] = 255
                continue
            fx, fy = x * scale, y * scale
            for _, channel, (rx, ry, rw, rh) in spot_patch_rects():
                if rx <= fx < rx + rw and ry <= fy < ry + rh:
                    out[p + channel] = 255
            patch = _patch_at(level_width, x, y)
            if patch:
                out[p:p + 4] = bytes(patch)
    return bytes(out)


# Spectra on 400..700 nm in 10 nm steps, as fractions: the library's paper, grey and black
# backgrounds and the two solids.
WAVELENGTHS = list(range(400, 701, 10))
# CIE D50 and the CIE 1931 2 degree observer at the same wavelengths.
D50_10NM = [49.31, 56.51, 60.03, 57.82, 74.82, 87.25, 90.61, 91.37, 95.11, 91.96, 95.72, 96.61, 97.13,
            102.1, 100.75, 102.32, 100.0, 97.73, 98.92, 93.5, 97.69, 99.27, 99.04, 95.72, 98.86, 95.67,
            98.19, 103.0, 99.13, 87.38, 91.6]
CMF_10NM = [(0.0143, 0.0004, 0.0679), (0.0435, 0.0012, 0.2074), (0.1344, 0.004, 0.6456),
            (0.2839, 0.0116, 1.3856), (0.3483, 0.023, 1.7471), (0.3362, 0.038, 1.7721),
            (0.2908, 0.06, 1.6692), (0.1954, 0.091, 1.2876), (0.0956, 0.139, 0.813),
            (0.032, 0.208, 0.4652), (0.0049, 0.323, 0.272), (0.0093, 0.503, 0.1582),
            (0.0633, 0.71, 0.0782), (0.1655, 0.862, 0.0422), (0.2904, 0.954, 0.0203),
            (0.4334, 0.995, 0.0087), (0.5945, 0.995, 0.0039), (0.7621, 0.952, 0.0021),
            (0.9163, 0.87, 0.0017), (1.0263, 0.757, 0.0011), (1.0622, 0.631, 0.0008),
            (1.0026, 0.503, 0.0003), (0.8544, 0.381, 0.0002), (0.6424, 0.265, 0.0),
            (0.4479, 0.175, 0.0), (0.2835, 0.107, 0.0), (0.1649, 0.061, 0.0), (0.0874, 0.032, 0.0),
            (0.0468, 0.017, 0.0), (0.0227, 0.0082, 0.0), (0.0114, 0.0041, 0.0)]


def _sigmoid(t):
    import math
    return 1.0 / (1.0 + math.exp(-t))


def _spectra():
    import math
    paper = [0.70 + 0.045 * _sigmoid((w - 460) / 20.0) for w in WAVELENGTHS]
    black = [0.02] * len(WAVELENGTHS)
    grey = [(p - b) * 0.5 for p, b in zip(paper, black)]
    solids = {
        "Lumi Orange": [0.04 + 0.82 * _sigmoid((w - 585) / 12.0) for w in WAVELENGTHS],
        "Lumi Green": [0.05 + 0.50 * math.exp(-((w - 525) / 38.0) ** 2) for w in WAVELENGTHS],
    }
    return paper, grey, black, solids


def spectrum_lab(values):
    """CIELAB (D50, 2 degrees) of a reflectance spectrum given as fractions on WAVELENGTHS."""
    def xyz(r):
        sums = [sum(D50_10NM[i] * CMF_10NM[i][k] * r[i] for i in range(len(r))) for k in range(3)]
        norm = sum(D50_10NM[i] * CMF_10NM[i][1] for i in range(len(r)))
        return [100.0 * v / norm for v in sums]

    white = xyz([1.0] * len(values))
    X, Y, Z = xyz(values)

    def f(t):
        return t ** (1.0 / 3.0) if t > (6.0 / 29.0) ** 3 else t / (3 * (6.0 / 29.0) ** 2) + 4.0 / 29.0

    fx, fy, fz = f(X / white[0]), f(Y / white[1]), f(Z / white[2])
    return (116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz))


def spot_rows(on_paper=None):
    """[(escaped name, control, spectrum as fractions)]: each spot as eleven tints on the
    paper, over the grey and over the black, as the spot expansion writes them (tint 0 the
    background, tint 100 the solid, a tint response of power 1.5). `on_paper` replaces the
    library's paper under the paper series (the grey and black series stay as they are)."""
    paper, grey, black, solids = _spectra()
    rows = []
    for name, solid in solids.items():
        rows += spot_series(name.replace(" ", "^"), solid, on_paper or paper, grey, black)
    return rows


def spot_series(label, solid, paper, grey, black):
    """The 33 rows of one spot ink of solid reflectance `solid` (fractions on WAVELENGTHS):
    eleven tints on the paper, over the grey and over the black background."""
    rows = []
    for series, background in (("PAPER", paper), ("GREY", grey), ("BLACK", black)):
        full = []
        for s, b in zip(solid, black):
            if series == "PAPER":
                full.append(s)
            elif series == "GREY":
                n = s * 0.45375
                full.append(s * 0.54625 if s < 0.021 else
                            n + 0.0043 - 0.1084 * (max(n - 0.00912, 0.0) / 0.37562) ** 1.9484)
            else:
                full.append(s * 0.11687 + b * 10.0 / 11.0)
        for tint in range(0, 101, 10):
            values = [v100 + (1.0 - tint / 100.0) ** 1.5 * (v0 - v100)
                      for v100, v0 in zip(full, background)]
            rows.append((label, "%s_%d" % (series, tint), values))
    return rows


def reflectance_for_lab(lab):
    """A smooth reflectance (fractions on WAVELENGTHS) whose CIELAB under D50 is `lab`: the
    least change from the grey of its lightness that meets the colour's X, Y and Z, bands
    that leave 0.0005..1 held at the bound and the rest solved again. None for a black."""
    n = len(WAVELENGTHS)
    norm = sum(D50_10NM[i] * CMF_10NM[i][1] for i in range(n))
    w = [[100.0 * D50_10NM[i] * CMF_10NM[i][k] / norm for i in range(n)] for k in range(3)]
    white = [sum(row) for row in w]

    def f_inv(t):
        return t ** 3 if t > 6.0 / 29.0 else 3 * (6.0 / 29.0) ** 2 * (t - 4.0 / 29.0)

    fy = (lab[0] + 16.0) / 116.0
    target = [white[0] * f_inv(fy + lab[1] / 500.0), white[1] * f_inv(fy), white[2] * f_inv(fy - lab[2] / 200.0)]
    if target[1] <= 0:
        return None
    low, high = 0.0005, 1.0
    grey = min(max(target[1] / 100.0, low), high)
    r = [grey] * n
    held = [False] * n
    for _ in range(n + 1):
        rest = [target[k] - sum(w[k][i] * (r[i] if held[i] else grey) for i in range(n)) for k in range(3)]
        a = [[sum(w[k][i] * w[j][i] for i in range(n) if not held[i]) for j in range(3)] for k in range(3)]
        det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
        if abs(det) < 1e-12:
            break
        inv = [[(a[(j + 1) % 3][(k + 1) % 3] * a[(j + 2) % 3][(k + 2) % 3]
                 - a[(j + 1) % 3][(k + 2) % 3] * a[(j + 2) % 3][(k + 1) % 3]) / det for j in range(3)]
               for k in range(3)]
        lam = [sum(inv[k][j] * rest[j] for j in range(3)) for k in range(3)]
        changed = False
        for i in range(n):
            if held[i]:
                continue
            r[i] = grey + sum(w[k][i] * lam[k] for k in range(3))
            if r[i] < low or r[i] > high:
                r[i] = min(max(r[i], low), high)
                held[i] = True
                changed = True
        if not changed:
            break
    return [min(max(v, low), high) for v in r]


def spot_solid_labs():
    """{spot name: (Lab of its solid, Lab of the library's paper)} under D50."""
    rows = spot_rows()
    out = {}
    for name in SPOT_NAMES:
        label = name.replace(" ", "^")
        solid = [v for n, c, v in rows if n == label and c == "PAPER_100"][0]
        paper = [v for n, c, v in rows if n == label and c == "PAPER_0"][0]
        out[name] = (spectrum_lab(solid), spectrum_lab(paper))
    return out


def lab_spot_name():
    """The five-channel sample's spot: "Lumi Orange" followed by its solid's Lab, rounded."""
    lab = spot_solid_labs()["Lumi Orange"][0]
    return "Lumi Orange %d %d %d" % tuple(int(round(v)) for v in lab)


def press_paper():
    """The paper of the press the five-channel sample is proofed for (the build's KXS
    profile): its press model's paper, 0.885 + 0.025 bump(440, 35) - 0.10 bump(380, 22) with
    bump(c, w) = exp(-((l - c) / w)^2), which is also the paper spectrum the client rebuilds
    from that profile, band for band up to one factor. The factor is chosen so that the
    spectrum's Lab here is the profile's media white (94.76, 0.33, -1.12; the press model
    integrates over 380..730 nm with its own tables, these tables over 400..700 nm read it
    0.6 L lighter unscaled)."""
    import math

    def bump(l, centre, width):
        return math.exp(-((l - centre) / width) ** 2)
    return [0.98316 * (0.885 + 0.025 * bump(w, 440, 35) - 0.10 * bump(w, 380, 22)) for w in WAVELENGTHS]


def lab_spot_rows():
    """The rows of "Lumi Orange" under the five-channel sample's spot name, measured on the
    press's own paper: a spot named by its Lab for this proof is that colour on the proof's
    paper, so its paper series is printed on the press paper (the solid is the same as in
    the two-spot sample's library, whose paper differs)."""
    label = lab_spot_name().replace(" ", "^")
    return [(label, c, v) for n, c, v in spot_rows(press_paper()) if n == "Lumi^Orange"]


def spot_definitions(form="spectral", rows=None):
    """The text of a "SpotDefinitions.CIE" for the two spots (or the rows given), as the spot
    services write it: `spectral` with one R_ column per wavelength (percent), `lab` with the
    same rows given as CIELAB instead."""
    rows = spot_rows() if rows is None else rows
    head = ["Reference File", "", "KEYWORD\tCONTROL", "KEYWORD\tSAMPLE_LOC",
            "PATCHES %d" % len(rows), "", "BEGIN_DATA_FORMAT", "SAMPLE_LOC"]
    if form == "spectral":
        head.append("CONTROL " + " ".join("R_%d" % w for w in WAVELENGTHS))
    else:
        head.append("CONTROL LAB_L LAB_A LAB_B")
    head += ["END_DATA_FORMAT", "", "BEGIN_DATA"]
    body = []
    for name, control, values in rows:
        if form == "spectral":
            numbers = " ".join("%.4f" % (100.0 * v) for v in values)
        else:
            numbers = " ".join("%.3f" % v for v in spectrum_lab(values))
        body.append("%s %s %s" % (name, control, numbers))
    return "\n".join(head + body + ["END_DATA", ""])


def spot_image_properties(profile_name, fingerprint):
    text = image_properties(profile_name, fingerprint)
    text = text.replace('SPP="4"', 'SPP="6"')
    text = text.replace('CHANNELNAMES="%s"' % ",".join(CHANNEL_NAMES),
                        'CHANNELNAMES="%s"' % ",".join(CHANNEL_NAMES + SPOT_NAMES))
    text = text.replace('CHANNELCOLORS="%s"' % ",".join(CHANNEL_COLORS),
                        'CHANNELCOLORS="%s"' % ",".join(CHANNEL_COLORS + SPOT_CHANNEL_COLORS))
    return text


def lab_spot_image_properties(profile_name, fingerprint):
    text = image_properties(profile_name, fingerprint)
    text = text.replace('SPP="4"', 'SPP="5"')
    text = text.replace('CHANNELNAMES="%s"' % ",".join(CHANNEL_NAMES),
                        'CHANNELNAMES="%s"' % ",".join(CHANNEL_NAMES + [lab_spot_name()]))
    text = text.replace('CHANNELCOLORS="%s"' % ",".join(CHANNEL_COLORS),
                        'CHANNELCOLORS="%s"' % ",".join(CHANNEL_COLORS + SPOT_CHANNEL_COLORS[:1]))
    return text


def _five_channel_rows(level_width, level_height, x0, y0, w, h):
    """The six-channel sample without its second spot: its area shows the paper."""
    six = _six_channel_rows(level_width, level_height, x0, y0, w, h)
    return bytes(b for p in range(w * h) for b in six[p * 6:p * 6 + 5])


def _portrait_rows(level_width, level_height, x0, y0, w, h):
    """CMYK pixels of a tile of the portrait page: the four ink ramps as upright bands, one
    per ink from left to right, each ramp running down the page, and a black frame four
    pixels wide at level 0 (its edges stay whole where a fitted page's last column or row
    falls between two screen pixels)."""
    edge = max(2, (4 * level_width) // PORTRAIT_WIDTH)
    rows = []
    for y in range(y0, y0 + h):
        row = bytearray(w * 4)
        for i, x in enumerate(range(x0, x0 + w)):
            p = i * 4
            if x < edge or y < edge or x >= level_width - edge or y >= level_height - edge:
                row[p + 3] = 255
            else:
                band = min(3, (x * 4) // level_width)
                row[p + band] = (y * 255) // max(1, level_height - 1)
        rows.append(bytes(row))
    return b"".join(rows)


# A test run makes the sample in many processes (one per test case); with this variable
# naming a folder, the first of them writes it there and the others copy it, byte for byte.
CACHE_VARIABLE = "LUMIVANE_SAMPLE_CACHE"


def _cache_key():
    """A digest of everything the sample is made from: this generator, its TIFF writer and
    the profiles it copies (the JPEG encoder is the same throughout one run)."""
    digest = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    sources = [os.path.join(here, "sample.py"), os.path.join(here, "tiff.py"), CMYK_PROFILE, RGB_PROFILE]
    for path in sources + [profile["source"] for profile in PROFILES] + photos.sources():
        with open(path, "rb") as f:
            digest.update(path.encode("utf-8") + b"\0" + f.read())
    return digest.hexdigest()[:20]


def write_sample(out):
    """Writes the sample files under out/root; returns the list of written paths."""
    cache = os.environ.get(CACHE_VARIABLE)
    if not cache:
        return _write_sample(out)
    made = os.path.join(cache, _cache_key())
    os.makedirs(cache, exist_ok=True)
    with open(made + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        listing = os.path.join(made, "written.txt")
        if not os.path.exists(listing):
            paths = _write_sample(made)
            with open(listing + ".part", "w") as f:
                f.write("".join(os.path.relpath(path, made) + "\n" for path in paths))
            os.replace(listing + ".part", listing)
    with open(listing) as f:
        relatives = f.read().splitlines()
    written = []
    for rel in relatives:
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(os.path.join(made, rel), "rb") as f:
            data = f.read()
        with open(path + ".part%d" % os.getpid(), "wb") as f:
            f.write(data)
        os.replace(path + ".part%d" % os.getpid(), path)
        written.append(path)
    return written


def _put_pyramid(put, folder, width, height, levels, rows, encode):
    """Every level's tiles of an image, the first tile of each level with the image's profile,
    then the probe tile: the smallest level whole, which carries the image's sample layout and
    its profile. rows(lw, lh, x, y, w, h) gives a tile's pixels at a level of lw x lh, and
    encode(w, h, pixels, with_icc) its file."""
    for level in range(levels):
        lw, lh = width >> level, height >> level
        for y in range(0, lh, TILE_SIZE):
            for x in range(0, lw, TILE_SIZE):
                w, h = min(TILE_SIZE, lw - x), min(TILE_SIZE, lh - y)
                put(folder + "/TIF/" + tile_name(level, x, y), encode(w, h, rows(lw, lh, x, y, w, h), (x, y) == (0, 0)))
    lw, lh = width >> (levels - 1), height >> (levels - 1)
    put(folder + "/TIF/L99_Q0_Y00000_X00000.tif", encode(lw, lh, rows(lw, lh, 0, 0, lw, lh), True))


def _cmyk_encoder(channels, icc):
    """The tile files of a separation of so many channels, tagged CMYK, with the profile where asked."""
    return lambda w, h, pixels, with_icc: tiff.encode(w, h, channels, pixels, dpi=IMAGE_DPI, cmyk=True,
                                                      icc=icc if with_icc else None)


def _write_sample(out):
    root = os.path.join(out, "root")
    written = []

    def put(rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".part%d" % os.getpid(), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        os.replace(path + ".part%d" % os.getpid(), path)
        written.append(path)

    for profile in PROFILES:
        with open(profile["source"], "rb") as f:
            put("Profiles/%d.icc" % profile["id"], f.read())
    with open(CMYK_PROFILE, "rb") as f:
        cmyk_icc = f.read()

    with open(RGB_PROFILE, "rb") as f:
        rgb_icc = f.read()
    levels = level_count(IMAGE_WIDTH, IMAGE_HEIGHT, TILE_SIZE)
    iw, ih = ICON_SIZE
    icon = jpeg_bytes(iw, ih, rgb_of(_pixel_rows(iw, ih, 0, 0, iw, ih)))
    for folder, rgb in ((IMAGE_FOLDER, False), (RGB_IMAGE_FOLDER, True)):
        profile = PROFILES[1 if rgb else 0]
        icc = rgb_icc if rgb else cmyk_icc
        put(folder + "/ImageProperties.xml",
            image_properties(profile["name"], hashlib.md5(icc).hexdigest(), rgb=rgb))
        put(folder + "/SpotDefinitions.CIE", SPOT_DEFINITIONS)
        put(folder + "/icon.jpg", icon)

        def encode(w, h, pixels, with_icc):
            if rgb:
                return tiff.encode(w, h, 3, rgb_of(pixels), dpi=IMAGE_DPI, cmyk=False,
                                   icc=icc if with_icc else None)
            return tiff.encode(w, h, 4, pixels, dpi=IMAGE_DPI, cmyk=True,
                               icc=icc if with_icc else None)

        _put_pyramid(put, folder, IMAGE_WIDTH, IMAGE_HEIGHT, levels, _pixel_rows, encode)

    # The six-channel separation with its spot definitions (spectral form).
    put(SPOT_IMAGE_FOLDER + "/ImageProperties.xml",
        spot_image_properties(PROFILES[0]["name"], hashlib.md5(cmyk_icc).hexdigest()))
    put(SPOT_IMAGE_FOLDER + "/SpotDefinitions.CIE", spot_definitions("spectral"))
    put(SPOT_IMAGE_FOLDER + "/icon.jpg", icon)
    _put_pyramid(put, SPOT_IMAGE_FOLDER, IMAGE_WIDTH, IMAGE_HEIGHT, levels, _six_channel_rows, _cmyk_encoder(6, cmyk_icc))

    # The five-channel separation whose spot name carries its Lab.
    put(LAB_SPOT_IMAGE_FOLDER + "/ImageProperties.xml",
        lab_spot_image_properties(PROFILES[0]["name"], hashlib.md5(cmyk_icc).hexdigest()))
    put(LAB_SPOT_IMAGE_FOLDER + "/SpotDefinitions.CIE", spot_definitions("spectral", lab_spot_rows()))
    put(LAB_SPOT_IMAGE_FOLDER + "/icon.jpg", icon)
    _put_pyramid(put, LAB_SPOT_IMAGE_FOLDER, IMAGE_WIDTH, IMAGE_HEIGHT, levels, _five_channel_rows, _cmyk_encoder(5, cmyk_icc))

    # The portrait page.
    pw, ph = PORTRAIT_WIDTH, PORTRAIT_HEIGHT
    portrait_levels = level_count(pw, ph, TILE_SIZE)
    put(PORTRAIT_IMAGE_FOLDER + "/ImageProperties.xml",
        image_properties(PROFILES[0]["name"], hashlib.md5(cmyk_icc).hexdigest(), width=pw, height=ph))
    put(PORTRAIT_IMAGE_FOLDER + "/SpotDefinitions.CIE", SPOT_DEFINITIONS)
    put(PORTRAIT_IMAGE_FOLDER + "/icon.jpg", jpeg_bytes(ih * 2 // 3, ih, rgb_of(
        _portrait_rows(ih * 2 // 3, ih, 0, 0, ih * 2 // 3, ih))))
    _put_pyramid(put, PORTRAIT_IMAGE_FOLDER, pw, ph, portrait_levels, _portrait_rows, _cmyk_encoder(4, cmyk_icc))
    # Proofs made by other programs, each with its own profile.
    photos.write(put, sys.modules[__name__], tiff)

    put("UsersIcon/default.png", png_bytes(32, 32, (90, 120, 160)))
    put("ZevozOdidir/images/Empty Folder.png", png_bytes(16, 16, (230, 230, 230)))
    for path, text in spot_library_files().items():
        put(path, text)
    for path, text in paper_library_files().items():
        put(path, text)
    for path, text in substrate_manifest_files().items():
        put(path, text)
    return written


# ---- spot-colour libraries: manifests and library files ----
# The obsolete list withdraws "Old Spots"; the default list offers "Sample Spots"; the list
# of the sample's company (COMPANY_ID 1) names one default library, the obsolete one and
# its own "Sample Brand__colorLib" (offered as "Sample Brand", value "1/Sample Brand__colorLib").
# A library file holds one "p" per colour: "n" its name, "c" its display RGB as one
# decimal 0xRRGGBB, "o" the ink's opacity.
SPOT_LIBRARIES = {
    "Sample Spots": [("Sample Red", 0xD02020, 1), ("Sample Blue", 0x2040C0, 1), ("Sample Gold", 0xC8A000, 0.8)],
    "Old Spots": [("Old Grey", 0x808080, 1)],
    "1/Sample Brand__colorLib": [("Brand Orange, bright*2", 0xFF8000, 1), ("Brand Teal", 0x008080, 1)],
}


def spot_manifest(names):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<root>\n'
            + "".join('  <spotlib name="%s"/>\n' % n for n in names) + "</root>\n")


def spot_library(colours):
    from xml.sax.saxutils import quoteattr
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<library>\n'
            + "".join('  <p n=%s c="%d" o="%g"/>\n' % (quoteattr(n), c, o) for n, c, o in colours)
            + "</library>\n")


def spot_library_files():
    files = {
        "Spots/manifest_obsolete.xml": spot_manifest(["Old Spots"]),
        "Spots/manifest_default.xml": spot_manifest(["Sample Spots"]),
        "Spots/1/manifest.xml": spot_manifest(["Sample Spots", "Old Spots", "Sample Brand__colorLib"]),
    }
    for value, colours in SPOT_LIBRARIES.items():
        files["Spots/" + value + ".xml"] = spot_library(colours)
    return files


# ---- paper libraries and substrate manifests ----
# The paper manifests: the obsolete list withdraws "Old Papers__paperLib"; the default list
# offers "Sample Papers__paperLib"; the sample company's (1) names the default one again,
# the withdrawn one and its own "Studio Papers__paperLib", kept under "Spots/1/". "Bright
# White" is in two libraries; a name holds "'" and "&". PAPER_LABS gives each paper's Lab
# as "S_APIGetColorLAB" answers it for "<company>/<library>" (fixtures.PAPER_LAB_ANSWERS).
PAPER_LIBRARIES = {
    "Sample Papers__paperLib": [("Bright White", 16777215), ("Bob's Ivory & Cream", 15790280)],
    "Old Papers__paperLib": [("Old Grey Board", 13421772)],
    "1/Studio Papers__paperLib": [("Bright White", 16711422), ("Newsprint", 15263976)],
}
PAPER_LABS = {
    ("Sample Papers__paperLib", "Bright White"): "95.5|0.25|-2.125",
    ("Sample Papers__paperLib", "Bob's Ivory & Cream"): "92.123456|1.5|9.75",
    ("Studio Papers__paperLib", "Bright White"): "96|0|-1",
    ("Studio Papers__paperLib", "Newsprint"): "88.5|0.5|6",
}
# The substrate manifests of company 0 and of the sample company, as the substrates list
# them (fixtures.Substrates).
SUBSTRATE_MANIFESTS = {
    0: [("Sample Paper", "sample_paper")],
    1: [("Studio Gloss", "gloss"), ("Bob's Matte & Co", "matte")],
}


def paper_library(papers):
    from xml.sax.saxutils import quoteattr
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<library>\n'
            + "".join('  <p n=%s c="%d"/>\n' % (quoteattr(n), c) for n, c in papers)
            + "</library>\n")


def paper_library_files():
    files = {
        "Spots/paper_manifest_obsolete.xml": spot_manifest(["Old Papers__paperLib"]),
        "Spots/paper_manifest_default.xml": spot_manifest(["Sample Papers__paperLib"]),
        "Spots/1/paper_manifest.xml": spot_manifest(["Sample Papers__paperLib", "Old Papers__paperLib",
                                                     "Studio Papers__paperLib"]),
    }
    for value, papers in PAPER_LIBRARIES.items():
        files["Spots/" + value + ".xml"] = paper_library(papers)
    return files


def substrate_manifest_files():
    from xml.sax.saxutils import quoteattr
    return {"Substrates/%d/manifest.xml" % company:
            '<?xml version="1.0" encoding="UTF-8"?>\n<root>\n'
            + "".join('  <substrate name=%s folder=%s/>\n' % (quoteattr(n), quoteattr(f)) for n, f in entries)
            + "</root>\n"
            for company, entries in SUBSTRATE_MANIFESTS.items()}


def profile_records(data_dir):
    """The sample profiles with their MD5 fingerprints, as the fixtures list them."""
    records = []
    for profile in PROFILES:
        path = os.path.join(data_dir, "root", "Profiles", "%d.icc" % profile["id"])
        records.append({"id": profile["id"], "name": profile["name"],
                        "fingerprint": md5_file(path)})
    return records


def ensure_sample(out):
    """Writes the sample unless a finished one is already there (servers starting
    together on one folder wait for the first)."""
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        marker = os.path.join(out, "sample.done")
        if not os.path.exists(marker):
            write_sample(out)
            with open(marker, "w") as f:
                f.write("sample proof %d\n" % PROOF_ID)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="data folder to write")
    args = parser.parse_args()
    for path in write_sample(args.out):
        print(path)


if __name__ == "__main__":
    main()

