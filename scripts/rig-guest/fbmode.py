#!/usr/bin/env python3
"""Sets a framebuffer's mode: fbmode.py DEVICE XRES YRES BPP YRES_VIRTUAL."""
import fcntl
import struct
import sys

FBIOGET_VSCREENINFO = 0x4600
FBIOPUT_VSCREENINFO = 0x4601
# struct fb_var_screeninfo: 40 unsigned 32-bit words.
FIELDS = 40

dev, xres, yres, bpp, yvirt = sys.argv[1], *map(int, sys.argv[2:6])
with open(dev, "r+b", buffering=0) as fb:
    v = list(struct.unpack("%dI" % FIELDS, fcntl.ioctl(fb, FBIOGET_VSCREENINFO, bytes(4 * FIELDS))))
    v[0:7] = [xres, yres, xres, yvirt, 0, 0, bpp]
    if bpp == 16:  # RGB565: red, green, blue (offset, length, msb_right)
        v[8:17] = [11, 5, 0, 5, 6, 0, 0, 5, 0]
    v[17:20] = [0, 0, 0]  # no alpha
    fcntl.ioctl(fb, FBIOPUT_VSCREENINFO, struct.pack("%dI" % FIELDS, *v))
    v = struct.unpack("%dI" % FIELDS, fcntl.ioctl(fb, FBIOGET_VSCREENINFO, bytes(4 * FIELDS)))
    if (v[0], v[1], v[3], v[6]) != (xres, yres, yvirt, bpp):
        sys.exit("fbmode: %s kept %dx%d (virtual height %d) at %d bits" % (dev, v[0], v[1], v[3], v[6]))
