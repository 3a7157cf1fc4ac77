#!/usr/bin/python3
# Writes seeds/locale_file_fuzz/: a translation file and an original-strings file, UTF-16LE with
# a byte-order mark, so that the fuzzer starts from files the tables accept.
import os

TRANSLATION = """[Locale]
Ident=Tesk Unicode localisation file
version=1
translation_date=3/7/2026 2:05:09 PM
comment='Generated'#13#10'by hand'
[Global]
Tin_code_string_count=2
Tin_comp_string_count=2
[0000_INCODE]
original='OK'
revision=3
tag='Ts'
locale='D''accord'
locale_rev=3
[0001_INCODE]
original='Line one'#13#10'Line two'
revision=4
obsolete=1
locale=#65#$42
locale_rev=4
key=1234ABCD
[0000_INCOMP]
control=FrmMain.Caption
original='Albarix'
revision=2
locale='Albarix'
locale_rev=2
[0001_INCOMP]
control=F_Old.cb_mode.Items.2
original='Picture list'
revision=5
locale='Liste'
locale_rev=6
"""

ORIGINAL = """[Original]
revision=31
save_date=12/17/2026 6:45:05 AM
folder_name=Lang
folder_origin=SP_NONE
[Global]
Tin_code_string_count=1
Tin_comp_string_count=1
[0000_INCODE]
original='%d photos in album'
tag='Ts'
comment=''
revision=1
obsolete=0
protected=1
[0000_INCOMP]
control=FrmMain.Font
original='Charset=1|Color=-16777208|Height=-11|Name=Tahoma|Orientation=0|Pitch=fpDefault|Size=8|Style='
comment=''
revision=2
obsolete=0
protected=0
"""

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "locale_file_fuzz")
os.makedirs(out, exist_ok=True)
for name, text in (("Zarn_FR.ini", TRANSLATION), ("Zarn_original.ini", ORIGINAL)):
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
