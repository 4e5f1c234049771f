#!/usr/bin/env python3
# Writes the spot reference table ("Spot_PANTONE_Ref.txt") from our own colour list.
# One line a colour: the name with blanks as "^", then "|C,M,Y,K|L,a,b".
#  - Lab: the sRGB definition (IEC 61966-2-1: its transfer curve, primaries and D65 white),
#    adapted to D50 with the Bradford transform, then CIELAB (CIE 15) against the ICC D50
#    white (0.9642, 1, 0.8249);
#  - CMYK: the plain device conversion with full grey replacement (K = 1 - max(R, G, B)),
#    in percent. It describes no press; the viewer shows it only as a hint.
# Run: python3 scripts/make-spot-reference.py scripts/spot-reference-colours.txt OUT
import os
import sys

SRGB_TO_XYZ_D65 = [
    [0.4124, 0.3576, 0.1805],
    [0.2126, 0.7152, 0.0722],
    [0.0193, 0.1192, 0.9505],
]
BRADFORD = [
    [0.8951, 0.2664, -0.1614],
    [-0.7502, 1.7135, 0.0367],
    [0.0389, -0.0685, 1.0296],
]
D65 = [0.95047, 1.0, 1.08883]
D50 = [0.9642, 1.0, 0.8249]


def mul(m, v):
    return [sum(m[r][c] * v[c] for c in range(3)) for r in range(3)]


def inverse(m):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [
        [(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
        [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
        [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det],
    ]


def adapt(xyz, src, dst):
    cs = mul(BRADFORD, src)
    cd = mul(BRADFORD, dst)
    cone = mul(BRADFORD, xyz)
    scaled = [cone[k] * cd[k] / cs[k] for k in range(3)]
    return mul(inverse(BRADFORD), scaled)


def decode(v):
    v /= 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def lab(rgb):
    xyz = adapt(mul(SRGB_TO_XYZ_D65, [decode(v) for v in rgb]), D65, D50)

    def f(t):
        return t ** (1.0 / 3.0) if t > (6.0 / 29.0) ** 3 else t / (3 * (6.0 / 29.0) ** 2) + 4.0 / 29.0

    fx, fy, fz = (f(xyz[k] / D50[k]) for k in range(3))
    return [116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)]


def cmyk(rgb):
    r, g, b = (v / 255.0 for v in rgb)
    k = 1.0 - max(r, g, b)
    if k >= 1.0:
        return [0.0, 0.0, 0.0, 100.0]
    return [100.0 * (1.0 - v - k) / (1.0 - k) for v in (r, g, b)] + [100.0 * k]


def number(v):
    text = '%.2f' % v
    return '0.00' if text == '-0.00' else text


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make-spot-reference.py COLOURS OUT')
    lines = []
    names = set()
    for raw in open(sys.argv[1], encoding='utf-8'):
        raw = raw.strip()
        if not raw or raw.startswith('#'):
            continue
        name, values = (part.strip() for part in raw.split('|'))
        rgb = [int(v) for v in values.split()]
        if len(rgb) != 3 or not all(0 <= v <= 255 for v in rgb) or '^' in name or name in names:
            sys.exit('make-spot-reference.py: bad colour line: ' + raw)
        names.add(name)
        escaped = '^'.join(name.split())
        lines.append('%s|%s|%s\n' % (escaped, ','.join(number(v) for v in cmyk(rgb)),
                                     ','.join(number(v) for v in lab(rgb))))
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    # Written beside the target and renamed over it, so a stopped build leaves no half table.
    temporary = sys.argv[2] + '.tmp'
    with open(temporary, 'w', encoding='utf-8', newline='\n') as out:
        out.writelines(lines)
    os.replace(temporary, sys.argv[2])


main()
