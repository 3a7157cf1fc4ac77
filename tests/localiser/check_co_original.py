"""The program's original-strings switch, run as a translator runs it: "albarix -co" in an empty
folder writes "Lang/Zarn_original.ini" there (UTF-16LE with a byte-order mark) with the
localiser's settings and the program's whole catalogue (its component count that of the catalogue
installed beside the program), and ends; "/co" does the same; "/CO" and "co" do not write it
(they only make the release's update control file beside the program).

usage: check_co_original.py PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(program, args, cwd, env):
    return subprocess.run([program] + args, cwd=cwd, env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)


def read_ini(path, utf16=True):
    """The sections of an INI file: UTF-16LE with a mark as the program writes them, or UTF-8
    as the catalogue installed with the program is kept."""
    data = open(path, "rb").read()
    if data.startswith(b"\xff\xfe"):
        text = data[2:].decode("utf-16-le")
    elif not utf16:
        text = data.decode("utf-8")
    else:
        return None, "no UTF-16LE byte-order mark"
    sections, current = {}, None
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            current[key] = value
    return sections, None


def check_file(path, failures, label, catalogue):
    sections, error = read_ini(path)
    if error:
        failures.append("%s: %s" % (label, error))
        return
    original = sections.get("Original", {})
    expected = {"folder_name": "Lang", "folder_origin": "SP_NONE", "file_prefix": "Zarn_",
                "reg_key": "Software\\Corvantis\\Albarix"}
    for key, value in expected.items():
        if original.get(key) != value:
            failures.append("%s: [Original] %s=%r" % (label, key, original.get(key)))
    if not re.fullmatch(r"-?\d+", original.get("revision", "")) or int(original["revision"]) < 1:
        failures.append("%s: [Original] revision=%r" % (label, original.get("revision")))
    if not re.fullmatch(r"albarix \(\d+\.\d+\.\d+\.\d+\)", original.get("exe_rev", "")):
        failures.append("%s: [Original] exe_rev=%r" % (label, original.get("exe_rev")))
    if not re.fullmatch(r"\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d [AP]M",
                        original.get("save_date", "")):
        failures.append("%s: [Original] save_date=%r" % (label, original.get("save_date")))
    count = int(sections.get("Global", {}).get("Tin_code_string_count", "0"))
    texts = [sections.get("%04X_INCODE" % i, {}).get("original") for i in range(count)]
    if "'Log session start'" not in texts:
        failures.append("%s: the catalogue lacks the log's texts: %r" % (label, texts[:5]))
    for key in ("Tin_comp_string_count", "Tin_code_string_count"):
        got = sections.get("Global", {}).get(key)
        want = catalogue.get("Global", {}).get(key)
        if got != want or int(want or 0) == 0:
            failures.append("%s: [Global] %s=%r, the program's catalogue has %r"
                            % (label, key, got, want))
    for i in range(count):
        entry = sections.get("%04X_INCODE" % i, {})
        if set(entry) != {"original", "tag", "comment", "revision", "obsolete", "protected"}:
            failures.append("%s: [%04X_INCODE] keys %r" % (label, i, sorted(entry)))
            break


def main():
    source = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="albarix-co-original-") as top:
        bin_folder = os.path.join(top, "bin")
        os.mkdir(bin_folder)
        program = os.path.join(bin_folder, "albarix")
        shutil.copy2(source, program)
        # The program's catalogue stands in its data folder beside it.
        installed = os.path.join(os.path.dirname(source), "data", "Zarn_original.ini")
        os.makedirs(os.path.join(bin_folder, "data"))
        shutil.copy2(installed, os.path.join(bin_folder, "data", "Zarn_original.ini"))
        catalogue, error = read_ini(installed, utf16=False)
        if error:
            failures.append("installed catalogue: " + error)
            catalogue = {}
        env = dict(os.environ, LC_ALL="C", HOME=top,
                   XDG_CONFIG_HOME=os.path.join(top, "config"),
                   XDG_DATA_HOME=os.path.join(top, "data"),
                   ALBARIX_REGISTRY_USER=os.path.join(top, "registry-user.reg"),
                   ALBARIX_REGISTRY_MACHINE=os.path.join(top, "registry-machine.reg"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        for switch, writes in (("-co", True), ("/co", True), ("/CO", False), ("co", False)):
            work = os.path.join(top, "work" + str(len(os.listdir(top))))
            os.mkdir(work)
            done = run(program, [switch], work, env)
            if done.returncode != 0:
                failures.append("%s: exit %d, %s" % (switch, done.returncode, done.stderr))
            written = os.path.join(work, "Lang", "Zarn_original.ini")
            if writes:
                if not os.path.exists(written):
                    failures.append("%s: no %s" % (switch, written))
                    continue
                check_file(written, failures, switch, catalogue)
                left = sorted(os.listdir(os.path.join(work, "Lang")))
                if left != ["Zarn_original.ini"]:
                    failures.append("%s: left in Lang: %r" % (switch, left))
            elif os.listdir(work):
                failures.append("%s: wrote %r" % (switch, sorted(os.listdir(work))))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
