"""Prints the DWORD values named on the command line as the settings store's file holds them,
one line each: "<key>\\<value>=<decimal>", or "=missing" when the file has no such value, or
"=not a dword" when it has one of another type. Reads the file as text, without the program's
code, so that a test sees what another process reading the store would.

usage: hive_dwords.py HIVE_FILE 'Key\\Sub\\Value' ...
"""
import sys


def unquote(text):
    """The text of a quoted name; the rest of the line after it."""
    out, i = [], 1
    while text[i] != '"':
        if text[i] == "\\":
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out), text[i + 1:]


def parse(path):
    """{key path (upper case): {value name (upper case): raw text after '='}}."""
    keys, current = {}, None
    try:
        lines = open(path, encoding="utf-8").read().split("\n")
    except FileNotFoundError:
        return keys
    for line in lines:
        if line.startswith("["):
            current = keys.setdefault(line[1:line.rindex("]")].upper(), {})
        elif line.startswith('"') and current is not None:
            name, rest = unquote(line)
            current[name.upper()] = rest[1:]
    return keys


def main():
    keys = parse(sys.argv[1])
    for wanted in sys.argv[2:]:
        key, _, name = wanted.rpartition("\\")
        raw = keys.get(key.upper(), {}).get(name.upper())
        if raw is None:
            shown = "missing"
        elif raw.startswith("dword:"):
            shown = str(int(raw[6:], 16))
        else:
            shown = "not a dword"
        print("%s=%s" % (wanted, shown))


main()
