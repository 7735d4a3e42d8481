#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the portable zip: exactly 习题.exe (a window program), xiti.exe (a
# console program) and 说明.txt, the Chinese names stored as GBK (with their
# UTF-8 form beside them) and 说明.txt's text GBK with CR LF lines; then, unpacked into a folder with a Chinese name and a space, the
# program runs there under Wine and writes a sheet into it.
#
#   scripts/test-windows-zip.sh ZIP
# Runs under the Wine prefix and server of the caller (scripts/test-windows.sh).
set -euo pipefail
zip="$(realpath "$1")"
version="$(basename "$zip" | sed -E 's/^xiti-(.*)-windows-x64\.zip$/\1/')"

python3 - "$zip" "$version" <<'PY'
import sys, zipfile
path, version = sys.argv[1:]
with zipfile.ZipFile(path) as z:
    infos = z.infolist()
    names = [i.filename.encode('cp437') if not i.flag_bits & 0x800 else None for i in infos]
    assert names == ['习题.exe'.encode('gbk'), b'xiti.exe', '说明.txt'.encode('gbk')], names
    for i in (0, 2):
        assert infos[i].extra.startswith(b'\x75\x70'), 'no Unicode Path field: %r' % names[i]
    assert infos[0].extra.endswith('习题.exe'.encode('utf-8'))
    assert infos[2].extra.endswith('说明.txt'.encode('utf-8'))
    text = z.read(infos[2]).decode('gbk')
    assert '\n' not in text.replace('\r\n', ''), 'a line not ended by CR LF'
    for part in (version, '习题.exe', 'xiti.exe', 'xiti --help', '%APPDATA%\\xiti'):
        assert part in text, part
    for i in (0, 1):
        program = z.read(infos[i])
        assert program[:2] == b'MZ'
        # The PE header's subsystem: 2 for a window program, 3 for a console.
        pe = int.from_bytes(program[0x3C:0x40], 'little')
        assert program[pe:pe + 4] == b'PE\0\0'
        subsystem = int.from_bytes(program[pe + 24 + 68:pe + 24 + 70], 'little')
        assert subsystem == (2 if i == 0 else 3), (names[i], subsystem)
print('zip layout: ok')
PY

top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
folder="$top/测试 文件夹"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
for name in 说明.txt 习题.exe; do
  [ -f "$folder/$name" ] || { echo "test-windows-zip: $name not unpacked under its name" >&2; exit 1; }
done
cd "$folder"
out="$(LC_ALL=zh_CN.UTF-8 wine ./xiti.exe --version </dev/null)"
case "$out" in
  "xiti $version"*) ;;
  *) echo "test-windows-zip: --version printed '$out'" >&2; exit 1 ;;
esac
# The help names the data folder where Windows keeps it.
help="$(LC_ALL=zh_CN.UTF-8 wine ./xiti.exe --help </dev/null)"
case "$help" in
  *'%APPDATA%\xiti'*) ;;
  *) echo "test-windows-zip: --help does not name %APPDATA%\xiti" >&2; exit 1 ;;
esac
LC_ALL=zh_CN.UTF-8 XITI_NO_RECORDS=1 wine ./xiti.exe --sheets 2 --questions 5 generate </dev/null >/dev/null
for n in 1 2; do
  sheet="打乱的习题[$n].txt"
  [ -s "$sheet" ] || { echo "test-windows-zip: no $sheet in the Chinese folder" >&2; exit 1; }
done
# Five questions of two lines each.
lines="$(tr -cd '\n' <"打乱的习题[1].txt" | wc -c)"
[ "$lines" -eq 10 ] || { echo "test-windows-zip: the sheet has $lines lines, not 10" >&2; exit 1; }
echo "zip in a Chinese folder: ok"
