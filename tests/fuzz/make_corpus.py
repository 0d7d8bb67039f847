#!/usr/bin/env python3
"""Writes the seed corpus of the state fuzzers: a few valid host chunks and slot
blobs in the framework's binary XML form, and texts that once hung or broke the XML
reading (the preset-file fuzzer is seeded with the factory presets as well). Run
again after a format change:

    python3 tests/fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

DEFAULTS = [
    ("inputGain", "0.0"), ("zevraDrive", "5.0"), ("zevraSwitch", "0.0"), ("zevraLevel", "0.0"),
    ("outputGain", "0.0"), ("limiterButton", "0.0"), ("channelMode", "0.0"), ("hpfHz", "10.0"),
    ("lpfHz", "20000.0"), ("filterButton", "0.0"), ("wetPolarity", "0.0"), ("msDelayForPhase", "0.0"),
    ("globalMix", "100.0"),
]


def binary_xml(text):
    data = text.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(data)) + data + b"\0"


def memory_block_text(data):
    """The '<size>.<chars>' form: 6 bits per character, lowest bit first."""
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(ALPHABET[(bits >> (6 * k)) & 63] for k in range(count)))


def params_xml(values, extra=""):
    params = "".join('<PARAM id="%s" value="%s"/>' % item for item in values)
    return '<?xml version="1.0" encoding="UTF-8"?> <ZEVRAParamsV1%s>%s</ZEVRAParamsV1>' % (extra, params)


def with_values(**changes):
    return [(pid, changes.get(pid, value)) for pid, value in DEFAULTS]


def chunk(state_a, state_b, is_a="1", masks=("0", "0"), valid=("1", "1"), bypass="0", baseline=None):
    base = baseline or ",".join(["0.5000000"] * 13)
    slots = "".join(
        '<SLOT_%s presetPath="%s" dirtyMask="%s" baseline="%s" baselineValid="%s"/>' % (tag, path, mask, base, ok)
        for tag, path, mask, ok in (("A", "Factory/Default", masks[0], valid[0]), ("B", "User/Crunch", masks[1], valid[1])))
    text = ('<?xml version="1.0" encoding="UTF-8"?> <ZEVRAStateV1 isStateA="%s" uiShortcutsEnabled="1" '
            'globalBypassOn="%s" slotPresetA="Factory/Default" slotPresetB="User/Crunch" pluginVersion="1.2.0">'
            "<PRESET_META>%s</PRESET_META><STATE_A>%s</STATE_A><STATE_B>%s</STATE_B></ZEVRAStateV1>"
            % (is_a, bypass, slots, memory_block_text(state_a), memory_block_text(state_b)))
    return binary_xml(text)


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


default_blob = binary_xml(params_xml(DEFAULTS))
crunch_blob = binary_xml(params_xml(with_values(zevraDrive="8.0", zevraSwitch="1.0", hpfHz="120.5", globalMix="55.0")))
sparse_blob = binary_xml(params_xml([("zevraDrive", "2.0"), ("lpfHz", "8000.0")]))

write("blob_apply", "default", default_blob)
write("blob_apply", "crunch", crunch_blob)
write("blob_apply", "sparse", sparse_blob)
write("blob_apply", "bypass_and_exclusions",
      binary_xml(params_xml([("bypassOn", "1.0")] + DEFAULTS, ' isStateA="1" presetName="User/x"')))

write("set_state", "a_live", chunk(default_blob, crunch_blob))
write("set_state", "b_live_modified", chunk(default_blob, crunch_blob, is_a="0", masks=("0", "6"), bypass="1"))
write("set_state", "b_empty_invalid_baseline", chunk(sparse_blob, b"", valid=("0", "0")))
write("set_state", "twelve_baseline_values",
      chunk(crunch_blob, default_blob, masks=("12abc", "0"), baseline=",".join(["0.25"] * 12)))

# Texts that made JUCE's XML reader loop forever (a processing instruction followed by
# text inside an element), read past the end, or throw; they must stay refused at once.
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'
instruction_then_text = ('%s <ZEVRAParamsV1><PARAM id="zevraDrive" value="9.0"/>%s 9.0</ZEVRAParamsV1>'
                         % (DECLARATION, DECLARATION))

write("blob_apply", "instruction_then_text", binary_xml(instruction_then_text))
write("blob_apply", "base64_attribute", binary_xml('<ZEVRAParamsV1 base64:x="-1."/>'))
write("set_state", "instruction_then_text", binary_xml('<ZEVRAStateV1 isStateA="1"><?x?>b</ZEVRAStateV1>'))
write("set_state", "blob_with_instruction_then_text", chunk(binary_xml(instruction_then_text), b""))
write("preset_load", "instruction_then_text", instruction_then_text.encode("utf-8"))
write("preset_load", "hex_reference_at_end", ('%s\r\n\r\n<ZEVRAParamsV1>&#x' % DECLARATION).encode("utf-8"))
