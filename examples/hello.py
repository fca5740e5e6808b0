"""Imports vemora.psd, shows where it found the platform, and puts the
colour, palette and geometry types to work.

Run with COREHOST_TRACE=1 to see how the host found the runtime and the
assemblies. An ICC folder (default: Ghostscript's profiles) may be given
as the first argument.
"""

import io
import os
import sys

import vemora.psd as psd
from vemora.psd import Color, ColorPaletteHelper, ColorTranslator, FontSettings, Rectangle, RectangleF

print("vemora.psd", psd.VERSION, "(serves modules built against", psd._BACKWARD_COMPATIBILITY_THRESHOLD, "or later)")
print("python", sys.version.split()[0])
for name in ("NETCORE_WRAPPER_NETCORE_DIR_vemora", "NETCORE_WRAPPER_ASSEMBLY_DIR_vemora"):
    print("%s=%s" % (name, os.environ.get(name, "")))

# Colours: the known table, HTML forms and the naive CMYK formula.
colours = [Color.cornflower_blue, Color.from_argb(255, 200, 100, 50), ColorTranslator.from_html("#3a7")]
for colour, cmyk in zip(colours, Color.to_cmyk(colours)):
    print("%-36s %-16s hue %5.1f  CMYK %3d %3d %3d %3d" % (
        colour, ColorTranslator.to_html(colour), colour.get_hue(), cmyk.c, cmyk.m, cmyk.y, cmyk.k))

# The same colours through real ICC profiles, read from Python streams.
icc = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/color/icc/ghostscript"
rgb_profile, cmyk_profile = os.path.join(icc, "srgb.icc"), os.path.join(icc, "default_cmyk.icc")
if os.path.exists(rgb_profile) and os.path.exists(cmyk_profile):
    with open(rgb_profile, "rb") as rgb, open(cmyk_profile, "rb") as cmyk_file:
        managed = Color.to_cmyk_icc(colours, io.BytesIO(rgb.read()), io.BytesIO(cmyk_file.read()))
    print("through", os.path.basename(cmyk_profile) + ":", ", ".join("%d/%d/%d/%d" % (c.c, c.m, c.y, c.k) for c in managed))

# A standard palette and its nearest entries.
palette = ColorPaletteHelper.create_4_bit()
print("4-bit palette:", [palette.get_nearest_color_index(c) for c in colours])

# Geometry as .NET computes it.
area = RectangleF(0.5, 1.5, 10.25, 4.75)
print("round", Rectangle.round(area), "ceiling", Rectangle.ceiling(area), "truncate", Rectangle.truncate(area))
print("union", Rectangle.union(Rectangle(0, 0, 4, 4), Rectangle(2, 2, 4, 4)))

print("fonts are looked for in", ", ".join(FontSettings.get_fonts_folders()))
