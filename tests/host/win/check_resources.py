"""The program file's resources, read back with icoutils: icon 101 with its seven 32-bit
sizes, the version block (fixed part and texts) and the manifest.

usage: check_resources.py <exe>
"""
import re
import struct
import subprocess
import sys
import tempfile

EXPECTED_TEXTS = {
    "CompanyName": "Brenlow Labs",
    "FileDescription": "Tessaryn",
    "FileVersion": "2.1.0+1",
    "InternalName": "tessaryn",
    "OriginalFilename": "tessaryn.exe",
    "ProductName": "Tessaryn",
    "ProductVersion": "2.1.0+1",
}
VERSION_2_1_0_1 = ((2 << 16) | 1, (0 << 16) | 1)
VFT_APP = 1
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

failures = []


def check(ok, row, detail=""):
    print("%s %s%s" % ("PASS" if ok else "FAIL", row, "" if ok or not detail else ": " + detail))
    if not ok:
        failures.append(row)


def wrestool(exe, *args):
    return subprocess.run(["wrestool", "-x"] + list(args) + [exe], capture_output=True, check=True).stdout


def icon_group(exe):
    with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
        ico.write(wrestool(exe, "--type=14", "--name=101"))
        ico.flush()
        listing = subprocess.run(["icotool", "-l", ico.name], capture_output=True, text=True, check=True).stdout
    images = [(int(w), int(h), int(d)) for w, h, d in
              re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=(\d+)", listing)]
    expected = [(s, s, 32) for s in (16, 24, 32, 48, 64, 128, 256)]
    check(sorted(images) == expected, "icon 101: 16, 24, 32, 48, 64, 128 and 256 px at 32 bits", listing)


def version_block(exe):
    block = wrestool(exe, "--raw", "--type=16", "--name=1")
    at = block.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, "version: a fixed part")
    if at < 0:
        return
    fields = struct.unpack("<13I", block[at:at + 52])
    file_version, product_version, file_type = fields[2:4], fields[4:6], fields[9]
    check(file_version == VERSION_2_1_0_1 and product_version == VERSION_2_1_0_1,
          "version: file and product 2.1.0.1", "%r %r" % (file_version, product_version))
    check(file_type == VFT_APP, "version: file type application", str(file_type))
    # Keys and values are zero-terminated UTF-16 texts (an entry of text has type 1), each value
    # after its key and the padding.
    texts = block.decode("utf-16-le", "replace")
    check("\x01040904E4\0" in texts, "version: texts for U.S. English, code page 1252")
    for key, value in EXPECTED_TEXTS.items():
        found = re.search(key + "\\0+([^\\0]*)\\0", texts)
        got = found.group(1) if found else None
        check(got == value, "version: %s \"%s\"" % (key, value), "got %r" % got)
    translation = block.rfind("Translation".encode("utf-16-le"))
    check(translation >= 0 and struct.pack("<HH", 0x0409, 1252) in block[translation:],
          "version: translation 0x0409, 1252")


def manifest(exe):
    text = wrestool(exe, "--raw", "--type=24", "--name=1").decode("utf-8")
    check(re.search(r'<requestedExecutionLevel level="asInvoker" uiAccess="false"\s*/>', text) is not None,
          "manifest: asInvoker without UI access")
    check(">PerMonitorV2</dpiAwareness>" in text, "manifest: PerMonitorV2")
    check('<supportedOS Id="%s"/>' % WINDOWS_10_AND_11 in text, "manifest: Windows 10 and 11")


if __name__ == "__main__":
    exe = sys.argv[1]
    icon_group(exe)
    version_block(exe)
    manifest(exe)
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)
