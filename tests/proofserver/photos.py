"""Two proofs made by other programs, as a proof server receives them: a CMYK picture
separated for Ghostscript's version 4 press profile "ps_cmyk.icc" (perceptual tables
only), and an RGB JPEG written by ImageMagick with Ghostscript's sRGB profile embedded.
Each is a chart of flat colours, most of them shadows, inside the sample's black frame,
tiled as the sample is; its profile is served as the image's source profile.

Needs Debian's libgs-common (the profiles) and imagemagick (`convert`).
"""
import os
import subprocess

PS_CMYK_PROFILE = "/usr/share/color/icc/ghostscript/ps_cmyk.icc"
SRGB_PROFILE = "/usr/share/color/icc/ghostscript/srgb.icc"

CMYK_FOLDER = "ProofImages/101/photo_pscmyk.tiles"
RGB_FOLDER = "ProofImages/101/photo_srgb.tiles"
# Profile ids as "/Profiles/<id>.icc" serves them, above those the server gives uploads;
# listed in the proof only with their photo.
CMYK_PROFILE_ID = 61
RGB_PROFILE_ID = 62
CMYK_PROFILE_NAME = "Artifex PS CMYK"
RGB_PROFILE_NAME = "Ghostscript sRGB"

WIDTH = 600
HEIGHT = 400
COLUMNS = 10
ROWS = 6
LEFT = 8
TOP = 8
PITCH_X = 58
PITCH_Y = 64
PATCH_WIDTH = 52
PATCH_HEIGHT = 58


def _random(seed):
    """A small fixed generator, so that every run draws the same chart."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 8


def cmyk_values():
    """The chart's CMYK values, row by row: the darkest first (solid black, the four inks
    together, black with cyan, deep greys, rich blacks), then the colours of an RGB chart of
    every depth as ImageMagick separates a photo to CMYK."""
    values = [(0, 0, 0, 255), (255, 255, 255, 255), (191, 178, 178, 255), (255, 0, 0, 255),
              (0, 0, 0, 240), (0, 0, 0, 225), (0, 0, 0, 205), (128, 100, 100, 230),
              (255, 255, 255, 0), (200, 180, 180, 0)]
    rgb = _rgb_chart_values(7)[:COLUMNS * (ROWS - 1)]
    ppm = b"P6 %d 1 255\n" % len(rgb) + b"".join(bytes(v) for v in rgb)
    separated = _convert(["ppm:-", "-colorspace", "CMYK", "-depth", "8", "cmyk:-"], ppm)
    values += [tuple(separated[i:i + 4]) for i in range(0, len(separated), 4)]
    return values


def _rgb_chart_values(seed):
    """Colours of every depth, the first rows deep shadows."""
    numbers = _random(seed)
    values = []
    while len(values) < COLUMNS * ROWS:
        row = len(values) // COLUMNS
        top = (48, 96, 160, 256, 256, 256)[row]
        values.append(tuple(next(numbers) % top for _ in range(3)))
    return values


def rgb_values():
    """The RGB chart's values: black, white and two deep greys, then colours of every depth."""
    return [(0, 0, 0), (255, 255, 255), (18, 18, 18), (41, 41, 41)] + _rgb_chart_values(11)[4:]


def patch_rects():
    """[(name, (x, y, width, height))] of the chart's patches at full size, row by row."""
    return [("R%dC%d" % (row, column), (LEFT + column * PITCH_X, TOP + row * PITCH_Y, PATCH_WIDTH, PATCH_HEIGHT))
            for row in range(ROWS) for column in range(COLUMNS)]


def _chart(values, samples, frame):
    """Full-size pixels: paper (zero) around the patches, the frame two pixels wide."""
    rects = patch_rects()
    pixels = bytearray(WIDTH * HEIGHT * samples)
    if samples == 3:
        pixels[:] = b"\xff" * len(pixels)
    for (_, (x, y, w, h)), value in zip(rects, values):
        run = bytes(value) * w
        for row in range(y, y + h):
            start = (row * WIDTH + x) * samples
            pixels[start:start + len(run)] = run
    for row in range(HEIGHT):
        for column in range(WIDTH):
            if column < 2 or row < 2 or column >= WIDTH - 2 or row >= HEIGHT - 2:
                start = (row * WIDTH + column) * samples
                pixels[start:start + samples] = bytes(frame)
    return bytes(pixels)


def cmyk_pixels():
    return _chart(cmyk_values(), 4, (0, 0, 0, 255))


def _convert(args, data=None):
    run = subprocess.run(["convert"] + args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         check=False)
    if run.returncode != 0 or not run.stdout:
        raise RuntimeError("convert %s failed: %s" % (" ".join(args), run.stderr.decode("utf-8", "replace")))
    return run.stdout


def rgb_jpeg():
    """(the JPEG ImageMagick writes of the RGB chart with the sRGB profile embedded, the
    profile it embedded, the JPEG's pixels as ImageMagick decodes them)."""
    ppm = b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + _chart(rgb_values(), 3, (0, 0, 0))
    jpeg = _convert(["ppm:-", "-profile", SRGB_PROFILE, "-sampling-factor", "1x1", "-quality", "92", "jpeg:-"], ppm)
    icc = _convert(["jpeg:-", "icc:-"], jpeg)
    pixels = _convert(["jpeg:-", "-depth", "8", "rgb:-"], jpeg)
    if len(pixels) != WIDTH * HEIGHT * 3:
        raise RuntimeError("convert decoded %d bytes of the JPEG" % len(pixels))
    return jpeg, icc, pixels


def rgb_patch_values(pixels):
    """The decoded value of each RGB patch: its middle pixel, where the JPEG's blocks
    leave the flat colour unchanged but for a step or two."""
    out = []
    for _, (x, y, w, h) in patch_rects():
        start = ((y + h // 2) * WIDTH + x + w // 2) * 3
        out.append(tuple(pixels[start:start + 3]))
    return out


def _level(pixels, samples, level_width, level_height, x0, y0, w, h):
    """A tile of a pyramid level, each pixel the full-size pixel it covers."""
    rows = []
    for y in range(y0, y0 + h):
        source_y = min(HEIGHT - 1, y * HEIGHT // level_height)
        row = bytearray()
        for x in range(x0, x0 + w):
            start = (source_y * WIDTH + min(WIDTH - 1, x * WIDTH // level_width)) * samples
            row += pixels[start:start + samples]
        rows.append(bytes(row))
    return b"".join(rows)


def write(put, sample, tiff):
    """Writes both photos' tile folders and their profiles through put(relative path, data)."""
    with open(PS_CMYK_PROFILE, "rb") as f:
        cmyk_icc = f.read()
    _, rgb_icc, rgb_pixels = rgb_jpeg()
    put("Profiles/%d.icc" % CMYK_PROFILE_ID, cmyk_icc)
    put("Profiles/%d.icc" % RGB_PROFILE_ID, rgb_icc)
    levels = sample.level_count(WIDTH, HEIGHT, sample.TILE_SIZE)
    for folder, pixels, samples, icc, name in ((CMYK_FOLDER, cmyk_pixels(), 4, cmyk_icc, CMYK_PROFILE_NAME),
                                               (RGB_FOLDER, rgb_pixels, 3, rgb_icc, RGB_PROFILE_NAME)):
        rgb = samples == 3
        put(folder + "/ImageProperties.xml",
            sample.image_properties(name, sample.hashlib.md5(icc).hexdigest(), rgb=rgb))
        put(folder + "/icon.jpg", sample.jpeg_bytes(*sample.ICON_SIZE, b"\x80" * (3 * sample.ICON_SIZE[0]
                                                                                   * sample.ICON_SIZE[1])))

        def encode(w, h, data, with_icc):
            return tiff.encode(w, h, samples, data, dpi=sample.IMAGE_DPI, cmyk=not rgb,
                               icc=icc if with_icc else None)

        for level in range(levels):
            lw, lh = WIDTH >> level, HEIGHT >> level
            for y in range(0, lh, sample.TILE_SIZE):
                for x in range(0, lw, sample.TILE_SIZE):
                    w, h = min(sample.TILE_SIZE, lw - x), min(sample.TILE_SIZE, lh - y)
                    put(folder + "/TIF/" + sample.tile_name(level, x, y),
                        encode(w, h, _level(pixels, samples, lw, lh, x, y, w, h), (x, y) == (0, 0)))
        lw, lh = WIDTH >> (levels - 1), HEIGHT >> (levels - 1)
        put(folder + "/TIF/L99_Q0_Y00000_X00000.tif", encode(lw, lh, _level(pixels, samples, lw, lh, 0, 0, lw, lh),
                                                             True))


def sources():
    """The files the photos are made from, for the sample cache's key."""
    return [os.path.abspath(__file__), PS_CMYK_PROFILE, SRGB_PROFILE]
