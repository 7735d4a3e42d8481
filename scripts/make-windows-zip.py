#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the portable zip of the Windows programs: 习题.exe (the window, to
double-click), xiti.exe (the command line) and 说明.txt.

    scripts/make-windows-zip.py OUT.zip WINDOW.EXE XITI.EXE README.txt VERSION

README.txt is UTF-8 with LF lines and @PROJECT_VERSION@ where the version
goes; the zip holds it as GBK with CR LF lines, which Notepad on every
Chinese Windows opens correctly.

The entry names: 习题.exe and 说明.txt are stored under its GBK bytes without the UTF-8
flag, which is what Windows' own zip folders read on a Chinese system (they
take such names in the OEM code page, 936 there) from Windows 7 on, and
what 7-Zip and WinRAR read there too. The same name in UTF-8 rides along in
an Info-ZIP Unicode Path field, which 7-Zip, WinRAR and Info-ZIP's unzip
prefer when present, so on a system of another language those show it
right as well. The UTF-8 flag alone would show as garbage in Windows 7's
zip folders.

The zip is the same bytes on every run: fixed entry order, a fixed time
stamp (SOURCE_DATE_EPOCH when set; the build passes the one it gave strip
for the programs' headers), no extra time or owner fields, and the
file is written beside OUT and renamed into place when complete.
"""
import os
import struct
import sys
import tempfile
import time
import zlib

# 2026-01-01 00:00 in the zip when SOURCE_DATE_EPOCH is not set.
DEFAULT_EPOCH = 1767225600


def dos_time(epoch):
    t = time.gmtime(max(epoch, 315532800))  # the zip format starts in 1980
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def unicode_path_field(raw_name, utf8_name):
    """Info-ZIP's Unicode Path extra field (0x7075)."""
    body = struct.pack('<BI', 1, zlib.crc32(raw_name)) + utf8_name
    return struct.pack('<HH', 0x7075, len(body)) + body


def entry(name, data, epoch, external_attributes):
    raw = name.encode('gbk')
    utf8 = name.encode('utf-8')
    extra = b'' if raw == utf8 else unicode_path_field(raw, utf8)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = compressor.compress(data) + compressor.flush()
    method = 8
    if len(packed) >= len(data):
        packed, method = data, 0
    dtime, ddate = dos_time(epoch)
    crc = zlib.crc32(data)
    common = struct.pack('<HHHHHIIIHH', 20, 0, method, dtime, ddate, crc, len(packed),
                         len(data), len(raw), len(extra))
    local = b'PK\x03\x04' + common + raw + extra + packed
    # Made by MS-DOS (0), so the attributes are DOS ones.
    central = (b'PK\x01\x02' + struct.pack('<H', 20) + common +
               struct.pack('<HHHII', 0, 0, 0, external_attributes, 0) + raw + extra)
    return local, central


def build(window_exe, exe, readme, version, epoch):
    text = readme.replace('@PROJECT_VERSION@', version)
    text = text.replace('\r\n', '\n').replace('\n', '\r\n')
    files = [('习题.exe', window_exe), ('xiti.exe', exe), ('说明.txt', text.encode('gbk'))]
    out = b''
    centrals = b''
    for name, data in files:
        local, central = entry(name, data, epoch, 0x20)  # the archive attribute
        centrals += central[:42] + struct.pack('<I', len(out)) + central[46:]
        out += local
    end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, len(files), len(files), len(centrals),
                      len(out), 0)
    return out + centrals + end


def main():
    if len(sys.argv) != 6:
        sys.exit('usage: make-windows-zip.py OUT.zip WINDOW.EXE XITI.EXE README.txt VERSION')
    out, window_path, exe_path, readme_path, version = sys.argv[1:]
    with open(window_path, 'rb') as f:
        window_exe = f.read()
    with open(exe_path, 'rb') as f:
        exe = f.read()
    with open(readme_path, encoding='utf-8') as f:
        readme = f.read()
    epoch = int(os.environ.get('SOURCE_DATE_EPOCH', DEFAULT_EPOCH))
    data = build(window_exe, exe, readme, version, epoch)
    folder = os.path.dirname(os.path.abspath(out))
    fd, temporary = tempfile.mkstemp(prefix='.zip-', dir=folder)
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, out)
    except BaseException:
        os.unlink(temporary)
        raise


if __name__ == '__main__':
    main()
