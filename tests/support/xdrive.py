#!/usr/bin/env python3
"""Drives an X display the way a player would, for the client's end-to-end scripts: mouse
moves and clicks, typed text and keys through the XTEST extension, and screenshots of the
whole screen as PNG files. Only the X11 and XTEST client libraries are needed.

    xdrive.py shot FILE              the screen as a PNG; prints how many colours it holds
    xdrive.py click X Y              a left click at (X, Y)
    xdrive.py shiftclick X Y         the same with a Shift key held
    xdrive.py type TEXT              TEXT typed key by key (ASCII)
    xdrive.py key NAME               one key by its X name (Return, Tab, BackSpace...)
    xdrive.py drag X1 Y1 X2 Y2       the left button held from (X1, Y1) to (X2, Y2), in small moves
    xdrive.py wheel up|down N X Y    N wheel notches with the pointer at (X, Y), one at a time
    xdrive.py colours X Y W H        how many distinct colours a rectangle of the screen holds
    xdrive.py digest X Y W H         a digest of a rectangle of the screen (compare two moments)
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XImage(ctypes.Structure):
    # The head of Xlib's XImage, up to the fields read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
PAUSE = 0.03

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xdrive: no X display (DISPLAY)")


def screen_pixels():
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = ctypes.cast(x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height,
                                      ALL_PLANES, ZPIXMAP), ctypes.POINTER(XImage)).contents
    if image.bits_per_pixel != 32:
        sys.exit("xdrive: only 32-bit screens are read")
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = []
    for y in range(height):
        line = raw[y * image.bytes_per_line: y * image.bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    body = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(body, 6)))
        out.write(chunk(b"IEND", b""))


def colours(rows, x=0, y=0, w=None, h=None):
    w = w or len(rows[0]) // 3
    h = h or len(rows)
    seen = set()
    for row in rows[y:y + h]:
        part = row[x * 3:(x + w) * 3]
        seen.update(part[i:i + 3] for i in range(0, len(part), 3))
    return len(seen)


def key_code(name):
    sym = x11.XStringToKeysym(name.encode())
    return x11.XKeysymToKeycode(display, sym) if sym else 0


SHIFTED = {'@': "at", '!': "exclam", '_': "underscore", ':': "colon", '?': "question"}
PLAIN = {'.': "period", '-': "minus", ' ': "space", '/': "slash"}


def press_key(name, shift=False):
    code = key_code(name)
    if not code:
        sys.exit("xdrive: unknown key " + name)
    shift_code = key_code("Shift_L")
    if shift:
        xtst.XTestFakeKeyEvent(display, shift_code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    if shift:
        xtst.XTestFakeKeyEvent(display, shift_code, 0, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)


def type_text(text):
    for ch in text:
        if ch.isalnum() and ch.isascii():
            press_key(ch.lower(), shift=ch.isupper())
        elif ch in SHIFTED:
            press_key(SHIFTED[ch], shift=True)
        elif ch in PLAIN:
            press_key(PLAIN[ch])
        else:
            sys.exit("xdrive: cannot type " + repr(ch))


def click(x, y):
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def move(x, y):
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def shift_click(x, y):
    shift_code = key_code("Shift_L")
    xtst.XTestFakeKeyEvent(display, shift_code, 1, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    click(x, y)
    xtst.XTestFakeKeyEvent(display, shift_code, 0, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def drag(x1, y1, x2, y2, steps=12):
    xtst.XTestFakeMotionEvent(display, 0, x1, y1, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    # Small moves with pauses: a drag starts only once the pointer has moved far enough with
    # the button down, and the window under it must see the moves one frame at a time.
    for i in range(1, steps + 1):
        xtst.XTestFakeMotionEvent(display, 0, x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps, 0)
        x11.XFlush(display)
        time.sleep(PAUSE * 2)
    time.sleep(PAUSE * 4)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def button(number, down, x, y):
    # One press or release of any button at a point: the middle button held for a wheel.
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    xtst.XTestFakeButtonEvent(display, number, 1 if down else 0, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def key_state(name, down):
    # A key held across other commands (Shift with a middle press).
    xtst.XTestFakeKeyEvent(display, key_code(name), 1 if down else 0, 0)
    x11.XSync(display, 0)
    time.sleep(PAUSE)


def wheel(direction, notches, x, y):
    # X reports the wheel as buttons 4 (up) and 5 (down), a press and a release per notch.
    button = 4 if direction == "up" else 5
    xtst.XTestFakeMotionEvent(display, 0, x, y, 0)
    x11.XFlush(display)
    time.sleep(PAUSE)
    for _ in range(notches):
        xtst.XTestFakeButtonEvent(display, button, 1, 0)
        xtst.XTestFakeButtonEvent(display, button, 0, 0)
        x11.XSync(display, 0)
        time.sleep(PAUSE * 2)


def main(args):
    command = args[0]
    if command == "shot":
        width, height, rows = screen_pixels()
        write_png(args[1], width, height, rows)
        print(colours(rows))
    elif command == "click":
        click(int(args[1]), int(args[2]))
    elif command == "move":
        move(int(args[1]), int(args[2]))
    elif command == "shiftclick":
        shift_click(int(args[1]), int(args[2]))
    elif command == "type":
        type_text(args[1])
    elif command == "key":
        press_key(args[1])
    elif command == "drag":
        drag(*(int(a) for a in args[1:5]))
    elif command in ("keydown", "keyup"):
        key_state(args[1], command == "keydown")
    elif command in ("down", "up"):
        button(int(args[1]), command == "down", int(args[2]), int(args[3]))
    elif command == "wheel":
        if args[1] not in ("up", "down"):
            sys.exit("xdrive: the wheel turns up or down")
        wheel(args[1], int(args[2]), int(args[3]), int(args[4]))
    elif command == "colours":
        _, _, rows = screen_pixels()
        print(colours(rows, *(int(a) for a in args[1:5])))
    elif command == "digest":
        _, _, rows = screen_pixels()
        x, y, w, h = (int(a) for a in args[1:5])
        print(zlib.crc32(b"".join(row[x * 3:(x + w) * 3] for row in rows[y:y + h])))
    else:
        sys.exit("xdrive: unknown command " + command)


if __name__ == "__main__":
    main(sys.argv[1:])
