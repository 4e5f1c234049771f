#!/usr/bin/env python3
# Writes Profiling/spectralTables.cpp: the CIE illuminant and observer tables at 5 nm.
# Source data: the CIE tables as Debian's colord-data package ships them
# (/usr/share/colord: cmf/, illuminant/, ref/CIE-1986-daylight-SPD.cmf).
#  - observers: the CIE 1931 2° and 1964 10° functions rounded to four decimals;
#    the rows below 380 nm are the values this system has always carried;
#  - A: the CIE formula for illuminant A (Planck radiator at 2848 K, c2 = 1.435e7);
#  - D50, D55, D75: the CIE daylight method from the S0, S1, S2 components, with the
#    nominal temperature scaled by 1.4388/1.4380 and M1, M2 rounded to three decimals;
#  - D65, C, F2, B: the published tables, two decimals.
# Run: python3 scripts/make-cie-tables.py /usr/share/colord > Profiling/spectralTables.cpp
import math
import re
import sys

BASE = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/colord'


def read(path):
    t = open(BASE + '/' + path).read()
    start = float(re.search(r'SPECTRAL_START_NM\s+([\d.]+)', t).group(1))
    end = float(re.search(r'SPECTRAL_END_NM\s+([\d.]+)', t).group(1))
    data = t.split('BEGIN_DATA\n')[1].split('END_DATA')[0].strip().split('\n')
    rows = [[float(v) for v in line.split()] for line in data]
    step = (end - start) / (len(rows[0]) - 1)
    return {int(round(start + i * step)): [row[i] for row in rows] for i in range(len(rows[0]))}


def grid(lo, hi):
    return list(range(lo, hi + 1, 5))


def daylight(nominal):
    comps = read('ref/CIE-1986-daylight-SPD.cmf')
    t = nominal * 1.4388 / 1.4380
    if t <= 7000:
        x = -4.6070e9 / t**3 + 2.9678e6 / t**2 + 0.09911e3 / t + 0.244063
    else:
        x = -2.0064e9 / t**3 + 1.9018e6 / t**2 + 0.24748e3 / t + 0.237040
    y = -3.0 * x * x + 2.870 * x - 0.275
    m = 0.0241 + 0.2562 * x - 0.7341 * y
    m1 = round((-1.3515 - 1.7703 * x + 5.9114 * y) / m, 3)
    m2 = round((0.0300 - 31.4424 * x + 30.0717 * y) / m, 3)
    return {wl: s0 + m1 * s1 + m2 * s2 for wl, (s0, s1, s2) in comps.items()}


def planck_a(wl):
    c2 = 1.435e7
    return 100.0 * (560.0 / wl) ** 5 * (math.exp(c2 / (2848 * 560)) - 1) / (math.exp(c2 / (2848 * wl)) - 1)


def published(path, scale=100.0):
    return {wl: v[0] * scale for wl, v in read(path).items()}


# Illuminant C below 380 nm (the CIE table starts at 320 nm with these values; 300..315 nm are 0),
# and illuminant B below 340 nm; both are never weighted (the observers start at 360 nm) except
# C at 360..375 nm, which the CIE table gives as below.
C_LOW = {300: 0.0, 305: 0.0, 310: 0.0, 315: 0.0, 320: 0.01, 325: 0.20, 330: 0.40, 335: 1.55,
         340: 2.70, 345: 4.85, 350: 7.00, 355: 9.95, 360: 12.90, 365: 17.20, 370: 21.40, 375: 27.50}
B_LOW = {320: 0.02, 325: 0.26, 330: 0.50, 335: 1.45}


def with_edges(values, lo, hi):
    """Fills wavelengths outside the published range with the nearest published value."""
    keys = sorted(values)
    out = {}
    for wl in grid(lo, hi):
        if wl in values:
            out[wl] = values[wl]
        elif wl < keys[0]:
            out[wl] = values[keys[0]]
        else:
            out[wl] = values[keys[-1]]
    return out


def illuminants():
    ill = []
    ill.append(('IlluminantE', 'SE', 300, 830, {wl: 1.0 for wl in grid(300, 830)}))
    ill.append(('IlluminantA', 'A', 300, 830, {wl: planck_a(wl) for wl in grid(300, 830)}))
    b = published('illuminant/CIE-B.sp')
    b.update(B_LOW)
    # The packaged B table ends at 770 nm: 775 and 780 nm continue its last step linearly.
    b[775] = b[770] + (b[770] - b[765])
    b[780] = b[770] + 2 * (b[770] - b[765])
    ill.append(('IlluminantB', 'B', 320, 780, b))
    c = published('illuminant/CIE-C.sp')
    c.update(C_LOW)
    ill.append(('IlluminantC', 'C', 300, 830, with_edges(c, 300, 830)))
    ill.append(('IlluminantD50', 'D50', 300, 830, daylight(5000)))
    ill.append(('IlluminantD55', 'D55', 300, 830, daylight(5500)))
    ill.append(('IlluminantD65', 'D65', 300, 830, published('illuminant/CIE-D65.sp')))
    ill.append(('IlluminantD75', 'D75', 320, 780, daylight(7500)))
    ill.append(('IlluminantF2', 'F2', 380, 780, published('illuminant/CIE-F2.sp')))
    return ill


UV = [10.08, 7.72, 6.16, 5.9, 7.31, 9.5, 12.13, 15.29, 17.9, 19.6, 20.44, 20.41, 19.62, 18.03,
      15.45, 12.82, 10.6, 8.83, 7.82, 7.15, 6.46, 5.62, 4.89, 4.3, 3.78, 3.16, 2.86, 2.36, 2.01,
      1.63, 1.35, 1.17, 0.99, 0.79, 0.74, 0.62, 0.5, 0.44, 0.39, 0.28, 0.31, 0.21, 0.21, 0.22,
      0.21, 0.15, 0.17, 0.11, 0.13, 0.1, 0.12, 0.13, 0.16, 0.21, 0.15, 0.16, 0.16, 0.12, 0.14,
      0.16, 0.13, 0.11, 0.13, 0.17, 0.15, 0.07, 0.09, 0.05, 0.21, 0.22, 0.16, 0.11, 0.23, 0.34, 0.2]

OBS_LOW = {
    'Observer2': {360: (0, 0, 0.0002), 365: (0.0002, 0, 0.0006), 370: (0.0004, 0, 0.0020),
                  375: (0.0007, 0, 0.0033)},
    'Observer10': {360: (0, 0, 0), 365: (0, 0, 0), 370: (0, 0, 0), 375: (0, 0, 0.0002)},
}


def fmt(v, decimals):
    s = f'{v:.{decimals}f}'
    if s.startswith('-') and float(s) == 0:
        s = s[1:]
    s = s.rstrip('0').rstrip('.') if '.' in s else s
    return s + ('f' if '.' in s else '.0f')


def main():
    out = []
    out.append('// The built-in CIE illuminant and observer tables, 5 nm steps.')
    out.append('// Generated by scripts/make-cie-tables.py from the CIE tables; edit the script, not this file.')
    out.append('#include "Profiling/spectral.h"')
    out.append('')
    names = []
    for var, name, lo, hi, values in illuminants():
        row = [fmt(values[wl], 2) for wl in grid(lo, hi)]
        out.append(f'static const float {var}Values[{len(row)}] = {{')
        for i in range(0, len(row), 10):
            out.append('    ' + ', '.join(row[i:i + 10]) + ',')
        out.append('};')
        out.append(f'const ILLUM_COEFFS {var} = {{"{name}", {lo}, {hi}, 5, {var}Values}};')
        out.append('')
        names.append(var)
    row = [fmt(v, 2) for v in UV]
    assert len(row) == 75
    out.append(f'static const float IlluminantUVValues[{len(row)}] = {{')
    for i in range(0, len(row), 10):
        out.append('    ' + ', '.join(row[i:i + 10]) + ',')
    out.append('};')
    out.append('const ILLUM_COEFFS IlluminantUV = {"UV", 380, 750, 5, IlluminantUVValues};')
    out.append('')
    names.append('IlluminantUV')
    out.append('const ILLUM_COEFFS* const Illuminants[kIlluminantSlots] = {')
    out.append('    ' + ', '.join('&' + n for n in names) + ', nullptr, nullptr,')
    out.append('};')
    out.append('')
    for var, path, label in (('Observer2', 'cmf/CIE1931-2deg-XYZ.cmf', '2'),
                             ('Observer10', 'cmf/CIE1964-10deg-XYZ.cmf', '10')):
        cmf = read(path)
        out.append(f'static const float {var}Values[85][3] = {{')
        for wl in grid(360, 780):
            v = OBS_LOW[var].get(wl, cmf[wl])
            out.append(f'    {{{fmt(v[0], 4)}, {fmt(v[1], 4)}, {fmt(v[2], 4)}}},  // {wl}')
        out.append('};')
        out.append(f'const XYZ_COEFFS {var} = {{"{label}", 360, 780, 5, {var}Values}};')
        out.append('')
    out.append('const XYZ_COEFFS* const Observers[kObserverSlots] = {&Observer2, &Observer10};')
    print('\n'.join(out))


main()
