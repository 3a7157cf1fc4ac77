"""Writes the options of a fresh start with `albarix-harness options save-defaults` into a
settings store of its own, reads the store's file here and checks every documented key, type
and value; then edits the file by hand and checks what `options dump` reads back from it.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

HARNESS = sys.argv[1]
failures = []

ROOT = "Software\\Corvantis\\Albarix\\AlbarixData"
OPTIONS = ROOT + "\\Options"


def check(cond, what):
    if not cond:
        failures.append(what)


def run(env, *args):
    return subprocess.run([HARNESS, *args], capture_output=True, text=True, timeout=120, env=env)


def unquote(text):
    """The text of a quoted name or string of the store's file; the rest of the line after it."""
    assert text[0] == '"', text
    out, i = [], 1
    while text[i] != '"':
        if text[i] == "\\":
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out), text[i + 1:]


def parse_hive(path):
    """{key path (upper case): {value name: (kind, value)}} of the store's file."""
    keys, current = {}, None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and "=hex:" in line:
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("["):
            current = keys.setdefault(line[1:line.rindex("]")].upper(), {})
        elif line.startswith('"') and current is not None:
            name, rest = unquote(line)
            rest = rest[1:]  # "="
            if rest.startswith("dword:"):
                current[name] = ("dword", int(rest[6:], 16))
            elif rest.startswith("hex:"):
                current[name] = ("binary", bytes(int(b, 16) for b in rest[4:].split(",") if b))
            else:
                current[name] = ("string", unquote(rest)[0])
    return keys


def expect_values(keys, path, expected):
    values = keys.get(path.upper())
    check(values is not None, "missing key " + path)
    if values is None:
        return
    check("Name" not in values, path + " carries a Name value")
    for name, want in expected.items():
        check(values.get(name) == want, "%s: %s is %r, not %r" % (path, name, values.get(name), want))
    extra = set(values) - set(expected)
    check(not extra, "%s: unexpected values %s" % (path, sorted(extra)))


def dword(v):
    return ("dword", v & 0xFFFFFFFF)


def colour(name, r, g, b, a=255):
    return {name + "_R": dword(r), name + "_G": dword(g), name + "_B": dword(b), name + "_A": dword(a)}


with tempfile.TemporaryDirectory() as folder:
    hive = os.path.join(folder, "registry-user.reg")
    env = dict(os.environ, ALBARIX_REGISTRY_USER=hive)
    result = run(env, "options", "save-defaults")
    check(result.returncode == 0, "save-defaults failed: " + result.stderr)
    check(os.stat(hive).st_mode & 0o777 == 0o600, "the settings file is not the owner's only")
    keys = parse_hive(hive)

    expect_values(keys, ROOT, {"Type": ("string", "TKivo_Project"),
                               "Interpolation": ("string", "SCALER_TESK_LANCZOS")})
    expect_values(keys, OPTIONS, {"Type": ("string", "Zarn_Options")})
    expect_values(keys, OPTIONS + "\\FTP servers", {"Type": ("string", "FTPServers")})
    expect_values(keys, OPTIONS + "\\Publish option", {
        "Type": ("string", "PublishOption"), "Connections": dword(4), "SendEmail": dword(1)})
    expect_values(keys, OPTIONS + "\\Import option", {
        "Type": ("string", "ImportOption"), "SubtitleFromFileName": dword(0)})
    panel = {"Type": ("string", "ImagePanel"),
             "DefaultBorderWidth": ("binary", struct.pack("<d", 1.0)),
             "FocusedBorderWidth": ("binary", struct.pack("<d", 3.0)),
             "SelectedBorderWidth": ("binary", struct.pack("<d", 3.0))}
    panel.update(colour("DefaultBorderColor", 0xF0, 0xF0, 0xF0))
    panel.update(colour("FocusedBorderColor", 0x99, 0xB4, 0xD1))
    panel.update(colour("SelectedBorderColor", 0x99, 0xB4, 0xD1))
    expect_values(keys, OPTIONS + "\\Image panel", panel)
    window = {"Type": ("string", "WindowsEditorOption")}
    for flag, value in (("ExportWindow", 1), ("InfologWindow", 1), ("ParametersWindow", 1),
                        ("ProjectWindow", 1), ("BigIcons", 0), ("VeryBigIcons", 0)):
        window[flag] = dword(value)
    for name in ("InfologWindowHeight", "InfologWindowWidth", "InfologWindowX", "InfologWindowY"):
        window[name] = dword(-1)
    expect_values(keys, OPTIONS + "\\Main window", window)
    expect_values(keys, OPTIONS + "\\Language", {"Type": ("string", "LangOption")})
    below = sorted(k for k in keys if k.startswith(OPTIONS.upper() + "\\"))
    check(len(below) == 6, "keys below the option clip: %s" % below)
    text = open(hive, encoding="utf-8").read()
    check('"InfologWindowX"=dword:ffffffff' in text, "-1 is not stored with all bits set")

    # Hand edits: another number of connections, a key whose type differs in letter case, a
    # text where a number is due, and a scaler of another name.
    text = text.replace('"Connections"=dword:00000004', '"Connections"=dword:00000006')
    text = text.replace('"VeryBigIcons"=dword:00000000', '"VeryBigIcons"="yes"')
    text = text.replace('"Interpolation"="SCALER_TESK_LANCZOS"', '"Interpolation"="SCALER_SWS_AREA"')
    text += "[" + OPTIONS + "\\FTP servers\\Home]\n\"Type\"=\"server\"\n\n"
    with open(hive, "w", encoding="utf-8") as f:
        f.write(text)
    result = run(env, "options", "dump")
    check(result.returncode == 0, "dump failed: " + result.stderr)
    out = result.stdout.split("\n")
    nodes = [line.split(" [")[0] for line in out if line and not line.startswith(" ")]
    check(nodes == ["AlbarixData", "AlbarixData\\Options", "AlbarixData\\Options\\FTP servers",
                    "AlbarixData\\Options\\Image panel", "AlbarixData\\Options\\Import option",
                    "AlbarixData\\Options\\Language", "AlbarixData\\Options\\Main window",
                    "AlbarixData\\Options\\Publish option"], "dumped nodes: %s" % nodes)
    for line in ("AlbarixData [TKivo_Project]", "  Interpolation = SCALER_SWS_AREA",
                 "AlbarixData\\Options\\Publish option [PublishOption]", "  Connections = 6",
                 "  VeryBigIcons = FALSE", "  InfologWindowX = -1", "  DefaultBorderWidth = 1",
                 "  FocusedBorderColor = 153,180,209,255"):
        check(line in out, "dump lacks %r" % line)

    # A store that is not readable as settings at all still gives the defaults.
    with open(hive, "wb") as f:
        f.write(b"\x00\xff garbage [[[\n")
    result = run(env, "options", "dump")
    check(result.returncode == 0 and "  Connections = 4" in result.stdout, "dump of a damaged store")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
