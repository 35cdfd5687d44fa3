#!/usr/bin/env python3
"""Reads and writes Audio-Kalvorin's state where Ardour keeps it, for the Ardour preset check.

Ardour stores a VST3 plug-in's state in the .vstpreset layout, both in a user preset file and
(base64) in the session's <chunk>: a 48-byte "VST3" header with the class id, the chunks, and a
"List" of (id, offset, size). Our "Comp" chunk is JUCE's: a "VstW" header, a "CcnK" bank header
whose last field is the data size, then the data: the plug-in's ValueTree and JUCE's private data.

Only the standard library: the check must run wherever Ardour runs.
"""
import argparse
import base64
import json
import math
import struct
import sys
import wave
import xml.etree.ElementTree as ET

MONITOR_PORT_ID = "1852067033"  # JUCE's VST3 id for "monitorRef": its String::hashCode
VSTW_SIZE, BANK_SIZE = 16, 160

# --- JUCE ValueTree binary stream (ValueTree::writeToStream, var::writeToStream) -------------
INT, TRUE, FALSE, DOUBLE, STRING = 1, 2, 3, 4, 5


def write_cint(n):
    mag, out = abs(n), b""
    while mag:
        out += bytes([mag & 0xFF])
        mag >>= 8
    return bytes([len(out) | (0x80 if n < 0 else 0)]) + out


def read_cint(data, pos):
    head = data[pos]
    count = head & 0x7F
    n = int.from_bytes(data[pos + 1:pos + 1 + count], "little")
    return (-n if head & 0x80 else n), pos + 1 + count


def read_cstr(data, pos):
    end = data.index(b"\0", pos)
    return data[pos:end].decode("utf-8"), end + 1


def write_var(value):
    if isinstance(value, bool):
        return write_cint(1) + bytes([TRUE if value else FALSE])
    if isinstance(value, int):
        return write_cint(5) + bytes([INT]) + struct.pack("<i", value)
    if isinstance(value, float):
        return write_cint(9) + bytes([DOUBLE]) + struct.pack("<d", value)
    text = value.encode("utf-8") + b"\0"
    return write_cint(len(text) + 1) + bytes([STRING]) + text


def read_var(data, pos):
    size, pos = read_cint(data, pos)
    marker, body = data[pos], data[pos + 1:pos + size]
    value = {INT: lambda: struct.unpack("<i", body)[0], TRUE: lambda: True, FALSE: lambda: False,
             DOUBLE: lambda: struct.unpack("<d", body)[0],
             STRING: lambda: body.rstrip(b"\0").decode("utf-8")}.get(marker, lambda: body)()
    return value, pos + size


def write_tree(kind, props, children=()):
    out = kind.encode("utf-8") + b"\0" + write_cint(len(props))
    for name, value in props.items():
        out += name.encode("utf-8") + b"\0" + write_var(value)
    return out + write_cint(len(children)) + b"".join(children)


def read_tree(data, pos=0):
    """Returns ((type, props, children), end)."""
    kind, pos = read_cstr(data, pos)
    count, pos = read_cint(data, pos)
    props = {}
    for _ in range(count):
        name, pos = read_cstr(data, pos)
        props[name], pos = read_var(data, pos)
    count, pos = read_cint(data, pos)
    children = []
    for _ in range(count):
        child, pos = read_tree(data, pos)
        children.append(child)
    return (kind, props, children), pos


# --- .vstpreset container and JUCE's component state -----------------------------------------
def read_container(blob):
    magic, _version, class_id, list_at = struct.unpack_from("<4si32sq", blob, 0)
    if magic != b"VST3" or blob[list_at:list_at + 4] != b"List":
        raise ValueError("not a VST3 preset container")
    count = struct.unpack_from("<i", blob, list_at + 4)[0]
    chunks = {}
    for i in range(count):
        cid, offset, size = struct.unpack_from("<4sqq", blob, list_at + 8 + 20 * i)
        chunks[cid.decode()] = blob[offset:offset + size]
    return class_id.decode(), chunks


def write_container(class_id, chunks):
    body, entries, offset = b"", b"", 48
    for cid, data in chunks.items():
        entries += struct.pack("<4sqq", cid.encode(), offset, len(data))
        body += data
        offset += len(data)
    header = struct.pack("<4si32sq", b"VST3", 1, class_id.encode(), 48 + len(body))
    return header + body + b"List" + struct.pack("<i", len(chunks)) + entries


def component_data(comp):
    size = struct.unpack_from(">i", comp, VSTW_SIZE + 156)[0]
    return comp[VSTW_SIZE + BANK_SIZE:VSTW_SIZE + BANK_SIZE + size]


def with_component_data(comp, data):
    head = bytearray(comp[:VSTW_SIZE + BANK_SIZE])
    struct.pack_into(">i", head, VSTW_SIZE + 4, BANK_SIZE - 8 + len(data))  # the bank's byteSize
    struct.pack_into(">i", head, VSTW_SIZE + 156, len(data))
    return bytes(head) + data


def state_tree(refs, active, monitor):
    ref_nodes = [write_tree("ref", {"path": p}) for p in refs]
    return write_tree("KalvorinState", {"monitorRef": float(monitor), "activeRefIndex": int(active)},
                      [write_tree("refs", {}, ref_nodes)])


def replace_state(comp, refs, active, monitor):
    """Our component chunk with a new state tree and the original JUCE private data after it."""
    data = component_data(comp)
    _, tree_end = read_tree(data)
    return with_component_data(comp, state_tree(refs, active, monitor) + data[tree_end:])


def describe_state(comp):
    (kind, props, children), _ = read_tree(component_data(comp))
    refs = [c[1].get("path") for t in children if t[0] == "refs" for c in t[2]]
    return {"type": kind, "refs": refs, "activeRefIndex": props.get("activeRefIndex"),
            "monitorRef": props.get("monitorRef")}


# --- the session file --------------------------------------------------------------------------
def session_vst3(tree):
    proc = tree.find(".//Processor[@type='vst3']")
    if proc is None:
        raise ValueError("no VST3 processor in the session")
    return proc, proc.find("vst3")


def read_session(path):
    proc, node = session_vst3(ET.parse(path))
    _, chunks = read_container(base64.b64decode(node.findtext("chunk")))
    info = describe_state(chunks["Comp"])
    info["port"] = float(node.find(f"Port[@id='{MONITOR_PORT_ID}']").get("value"))
    info["controllable"] = float(proc.find("Controllable[@name='Monitor']").get("value"))
    info["lastPreset"] = node.get("last-preset-label")
    return info


def set_session(path, refs, active, monitor):
    tree = ET.parse(path)
    proc, node = session_vst3(tree)
    chunk = node.find("chunk")
    class_id, chunks = read_container(base64.b64decode(chunk.text))
    chunks["Comp"] = replace_state(chunks["Comp"], refs, active, monitor)
    chunk.text = base64.b64encode(write_container(class_id, chunks)).decode()
    # Ardour also restores its own copy of the parameter: keep it in step with the state.
    node.find(f"Port[@id='{MONITOR_PORT_ID}']").set("value", str(monitor))
    proc.find("Controllable[@name='Monitor']").set("value", str(monitor))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


# --- preset files for the cases -----------------------------------------------------------------
def make_preset(good_path, out_path, kind, refs=None, active=0, monitor=0):
    good = open(good_path, "rb").read()
    class_id, chunks = read_container(good)
    if kind == "empty":
        out = b""
    elif kind == "truncated":
        out = good[:len(good) // 2]
    elif kind == "cut-state":
        # A well-formed file whose state chunk ends halfway through our data.
        comp = chunks["Comp"]
        data = component_data(comp)
        chunks["Comp"] = comp[:VSTW_SIZE + BANK_SIZE + len(data) // 2]
        out = write_container(class_id, chunks)
    elif kind == "foreign":
        # Another plug-in's preset: its own class id, and a JUCE state of another kind.
        other = write_tree("OtherPluginState", {"gain": 0.25})
        chunks["Comp"] = with_component_data(chunks["Comp"], other)
        out = write_container(class_id[::-1], chunks)
    elif kind == "state":
        chunks["Comp"] = replace_state(chunks["Comp"], refs, active, monitor)
        out = write_container(class_id, chunks)
    else:
        raise ValueError(kind)
    open(out_path, "wb").write(out)


def write_sine(path, freq, seconds=0.5, rate=48000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * freq * i / rate)))
                               for i in range(int(seconds * rate))))


LABELS = {"type": "state type", "refs": "References", "activeRefIndex": "active Reference",
          "monitorRef": "plug-in's Monitor", "port": "Ardour's Monitor <Port>",
          "controllable": "Ardour's Monitor control"}


def check(path, refs, active, monitor):
    """Prints what differs from the expected state; exit status 1 if anything does."""
    got = read_session(path)
    want = {"type": "KalvorinState", "refs": refs, "activeRefIndex": active, "monitorRef": monitor,
            "port": monitor, "controllable": monitor}
    wrong = [f"{LABELS[k]} {got[k]!r}, expected {v!r}" for k, v in want.items() if got[k] != v]
    print("; ".join(wrong) if wrong else json.dumps(got))
    return 1 if wrong else 0


def main():
    cli = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = cli.add_subparsers(dest="cmd", required=True)
    for name in ("set-session", "check", "preset"):
        p = sub.add_parser(name)
        if name == "preset":
            p.add_argument("good")
            p.add_argument("out")
            p.add_argument("kind", choices=["empty", "truncated", "cut-state", "foreign", "state"])
        else:
            p.add_argument("session")
        p.add_argument("--refs", nargs="*", default=[])
        p.add_argument("--active", type=int, default=-1)
        p.add_argument("--monitor", type=float, default=0.0)
    p = sub.add_parser("show")
    p.add_argument("session")
    p = sub.add_parser("wav")
    p.add_argument("path")
    p.add_argument("freq", type=float)
    a = cli.parse_args()

    if a.cmd == "show":
        print(json.dumps(read_session(a.session)))
    elif a.cmd == "set-session":
        set_session(a.session, a.refs, a.active, a.monitor)
    elif a.cmd == "preset":
        make_preset(a.good, a.out, a.kind, a.refs, a.active, a.monitor)
    elif a.cmd == "wav":
        write_sine(a.path, a.freq)
    elif a.cmd == "check":
        return check(a.session, a.refs, a.active, a.monitor)
    return 0


if __name__ == "__main__":
    sys.exit(main())
