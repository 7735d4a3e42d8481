#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""xiti.exe under Wine against the Linux build's xiti: the same commands in
folders with a Chinese name must write the same files (byte for byte), exit
with the same statuses and print the same texts, Windows' with CR LF line ends
and "\\" between folders; the bytes of "-o -" must be the same. The update
must send the same download request to a scripted server on 127.0.0.1. Also
checks the console (a pseudo-terminal), the redirected output (a pipe) of
xiti.exe and the language its texts are in.

usage: compare-windows.py LINUX-XITI XITI-EXE   (Wine set up by the caller)
"""
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

LINUX = os.path.abspath(sys.argv[1])
EXE = os.path.abspath(sys.argv[2])
problems = []


def check(what, linux, windows):
    if linux == windows:
        return
    if isinstance(linux, dict) and isinstance(windows, dict):
        names = sorted(set(linux) | set(windows))
        linux = {n: linux.get(n, b"(missing)")[:200] for n in names
                 if linux.get(n) != windows.get(n)}
        windows = {n: windows.get(n, b"(missing)")[:200] for n in linux}
    problems.append(f"{what}:\n  linux:   {linux!r}\n  windows: {windows!r}")


def run(side, args, cwd, locale="C.UTF-8", extra_env=None):
    # No sheet records: a record's tag is new on every run, and the files
    # are compared byte for byte (records are checked on their own below).
    env = dict(os.environ, LC_ALL=locale, XITI_OUTPUT="utf-8", XITI_NO_RECORDS="1",
               no_proxy="*", NO_PROXY="*")
    env.update(extra_env or {})
    command = [LINUX] + args if side == "linux" else ["wine", EXE] + args
    p = subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def as_linux_prints(windows_text):
    """Windows' printed text as Linux prints it: every line must end with
    CR LF, each of which becomes LF, and "\\" between folders becomes "/"."""
    bare = windows_text.replace(b"\r\n", b"")
    if b"\n" in bare:
        problems.append(f"a line without CR LF on Windows: {windows_text[:300]!r}")
    return windows_text.replace(b"\r\n", b"\n").replace(b"\\", b"/")


def files(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def raw_download_request(side, cwd):
    """The download's request bytes, as a plain socket server sees them."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    got = {}

    def serve_page_then_capture():
        page_server = http.server.HTTPServer(("127.0.0.1", 0), PageOnly)
        PageOnly.link = f"http://127.0.0.1:{port}/d/pkg_v1.3.zip"
        got["page_port"] = page_server.server_address[1]
        ready.set()
        page_server.handle_request()
        page_server.server_close()
        conn, _ = listener.accept()
        conn.settimeout(10)
        data = b""
        while b"\r\n\r\n" not in data:
            piece = conn.recv(4096)
            if not piece:
                break
            data += piece
        got["request"] = data
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nPK\x03\x04")
        conn.close()

    ready = threading.Event()
    t = threading.Thread(target=serve_page_then_capture)
    t.start()
    ready.wait()
    os.makedirs(os.path.join(cwd, "下载"), exist_ok=True)
    status = run(side, ["check-update", "--url",
                        f"127.0.0.1:{got['page_port']}/soft/46461.html",
                        "--download", "下载"], cwd)[0]
    t.join(30)
    listener.close()
    return status, got.get("request", b"")


class PageOnly(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    link = ""

    def do_GET(self):
        body = ("<li>[河北]互联港湾下载 <a href=\"" + self.link +
                "\">下载</a></li><li>联通/网通</li>").encode("gbk")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    base = tempfile.mkdtemp(prefix="xiti-same-")
    try:
        sides = {}
        for side in ("linux", "windows"):
            folder = os.path.join(base, side, "三年级 习题")
            os.makedirs(os.path.join(folder, "卷"))
            sides[side] = folder

        def both(what, args, compare_files=True):
            out = {}
            for side, folder in sides.items():
                out[side] = run(side, args, folder)
            check(what + ": status", out["linux"][0], out["windows"][0])
            check(what + ": output", out["linux"][1], as_linux_prints(out["windows"][1]))
            check(what + ": messages", out["linux"][2], as_linux_prints(out["windows"][2]))
            if compare_files:
                check(what + ": files", files(sides["linux"]), files(sides["windows"]))
            return out

        # With the printable sheets and key booklet (no record, so no codes).
        both("generate", ["generate", "--clock", "123456", "--out", "卷", "--print", "印卷.html",
                          "--print-key", "答案册.html"])
        # A pupil answers every question with "A", the same on both sides.
        for folder in sides.values():
            sheet_folder = os.path.join(folder, "卷")
            for name in os.listdir(sheet_folder):
                path = os.path.join(sheet_folder, name)
                with open(path, "rb") as f:
                    text = f.read()
                with open(os.path.join(sheet_folder, "答卷.txt"), "wb") as f:
                    f.write(text.replace(b"()", b"(A)"))
        marked = both("mark", ["mark", "卷/答卷.txt"])
        # The sheet's paths as Windows writes them, never with "/".
        check("mark: Windows paths", b"/" in marked["windows"][1], False)
        check("mark: Windows paths", "卷\\已批阅答卷.txt".encode() in marked["windows"][1], True)
        for folder in sides.values():
            with open(os.path.join(folder, "行.txt"), "wb") as f:
                f.write("乙\r\n甲\r\n乙\r\nb\r\na\r\nb\r\n".encode("gbk"))
        both("remove-dups", ["remove-dups", "行.txt", "-o", "去重.txt"])
        both("extract-dups", ["extract-dups", "行.txt", "-o", "重复.txt"])
        both("unreadable bank", ["bank", "--bank", "没有.txt"])
        # An output on standard output is its bytes, on Windows too.
        raw = {side: run(side, ["remove-dups", "行.txt", "-o", "-"], folder)
               for side, folder in sides.items()}
        check("remove-dups -o -: status", raw["linux"][0], raw["windows"][0])
        check("remove-dups -o -: bytes", raw["linux"][1], raw["windows"][1])
        check("remove-dups -o -: bytes", raw["linux"][1], "a\r\nb\r\n甲\r\n乙\r\n".encode("gbk"))
        check("remove-dups -o -: messages", raw["linux"][2], as_linux_prints(raw["windows"][2]))
        # The texts in Chinese when asked.
        chinese = both("bank in Chinese", ["--lang", "zh", "bank"])
        check("bank in Chinese", "状态: 已导入默认".encode() in chinese["windows"][1], True)

        # Sheet records in a data folder with a Chinese name: generated with a
        # record, the sheets are marked against it on both sides.
        recorded = {}
        for side, folder in sides.items():
            data = os.path.join(base, side + "-数据")
            os.makedirs(os.path.join(folder, "记录卷"))
            env = {"XITI_NO_RECORDS": "0", "XITI_DATA_DIR": data}
            generated = run(side, ["generate", "--clock", "7", "--out", "记录卷"], folder,
                            extra_env=env)[0]
            listed = run(side, ["records", "list"], folder, extra_env=env)
            marked = run(side, ["mark", "记录卷"], folder, extra_env=env)[0]
            recorded[side] = (generated, listed[0], len(listed[1].strip().splitlines()), marked,
                              os.path.isdir(os.path.join(data, "records")))
        check("records: generate, list, mark, folder", recorded["linux"], recorded["windows"])
        check("records: generate and list succeed", recorded["linux"][:3], (0, 0, 1))

        # The update: the page request through each side's HTTP client, the
        # download's request written by the tool itself.
        results = {}
        for side, folder in sides.items():
            results[side] = raw_download_request(side, folder)
        check("check-update: status", results["linux"][0], results["windows"][0])
        # The servers' ports differ from run to run; the rest must not.
        check("check-update: download request",
              re.sub(rb"127\.0\.0\.1:\d+", b"127.0.0.1:PORT", results["linux"][1]),
              re.sub(rb"127\.0\.0\.1:\d+", b"127.0.0.1:PORT", results["windows"][1]))
        check("check-update: package", files(os.path.join(sides["linux"], "下载")),
              files(os.path.join(sides["windows"], "下载")))

        # The console and a pipe under code page 936: UTF-16 to the console
        # (shown as UTF-8 by the terminal), GBK into a pipe unless asked.
        folder = sides["windows"]
        env = dict(os.environ, LC_ALL="zh_CN.UTF-8")
        env.pop("XITI_OUTPUT", None)
        piped = subprocess.run(["wine", EXE, "bank"], cwd=folder, env=env,
                               capture_output=True, timeout=120).stdout
        check("pipe in code page 936", "已导入默认".encode("gbk") in piped, True)
        # A Chinese user interface: the texts are Chinese without --lang.
        check("Chinese texts for a Chinese user", "状态: ".encode("gbk") in piped, True)
        help_text = subprocess.run(["wine", EXE, "--help"], cwd=folder, env=env,
                                   capture_output=True, timeout=120).stdout
        check("help in Chinese, with the Windows data folder",
              ("用法:".encode("gbk") in help_text, b"%APPDATA%\\xiti" in help_text,
               b".local/share" in help_text), (True, True, False))
        utf8 = subprocess.run(["wine", EXE, "bank", "--output", "utf-8"], cwd=folder,
                              env=env, capture_output=True, timeout=120).stdout
        check("pipe with --output utf-8", "已导入默认".encode() in utf8, True)
        console = subprocess.run(["script", "-qec", f"wine '{EXE}' bank", "/dev/null"],
                                 cwd=folder, env=env, capture_output=True, timeout=120,
                                 stdin=subprocess.DEVNULL).stdout
        check("console in code page 936", "已导入默认".encode() in console, True)
    finally:
        shutil.rmtree(base, ignore_errors=True)

    if problems:
        print("compare-windows: the Windows build differs from the Linux build:")
        for p in problems:
            print(p)
        return 1
    print("compare-windows: same results")
    return 0


if __name__ == "__main__":
    sys.exit(main())
