#!/usr/bin/env python3
"""Builds the user manual "Quillarine.pdf" from the text in this folder.

    build_manual.py ZOLHOST SOURCE_DIR WORK_DIR OUTPUT_PDF

The parameter tables are generated from what each plug-in registers
(`zolhost info`), and every effect type is pictured by rendering a text of
examples/ with zolhost; the control strips are drawn with `zolhost strip`.
An effect type this build cannot render yet is shown by its effect's title
strip and says so. rst2pdf turns the result into the PDF.
"""
import json
import os
import shutil
import subprocess
import sys

EFFECTS = [
    # (short name, effect, text, effect-type parameter or None, render size)
    ("typing", "ZOL Quillarine", "credits.rtf", "Effect Type"),
    ("morphing", "ZOL Morphing", "poem.rtf", "Effect Type"),
    ("digitalizer", "ZOL Digitalizer", None, None),
]
# The frame each picture shows, so that moving effects are caught mid-way.
FRAME = 20
SIZE = "480x270"


def run(zolhost, *args, check=True):
    env = dict(os.environ)
    # The manual is made by the build; a sanitizer's leak report at exit is
    # not the manual's concern.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    env["ZOL_SHELL_RECORD_ONLY"] = "1"
    r = subprocess.run([zolhost, *args], capture_output=True, text=True, env=env)
    if check and r.returncode != 0:
        raise RuntimeError(f"zolhost {' '.join(args)}: {r.stderr.strip()}")
    return r


def rst_escape(text):
    return text.replace("\\", "\\\\").replace("*", "\\*").replace("`", "\\`").replace("|", "\\|")


def table(rows, header):
    """A list-table, every cell one line of text."""
    out = [".. list-table::", "   :header-rows: 1", "   :widths: 6 30 14 50", ""]
    for row in [header, *rows]:
        out.append("   * - " + rst_escape(str(row[0])))
        for cell in row[1:]:
            out.append("     - " + (rst_escape(str(cell)) if str(cell) else "\\ "))
    return "\n".join(out) + "\n"


def describe_value(p):
    kind = p["type"]
    if kind == "popup":
        choices = p.get("choices", [])
        return f"{len(choices)} choices, default {choices[p['default'] - 1].strip() if choices else p['default']}"
    if kind == "checkbox":
        return "on" if p["default"] else "off"
    if kind in ("slider", "float_slider"):
        lo = p.get("valid_min", p.get("min"))
        hi = p.get("valid_max", p.get("max"))
        rng = f" ({lo} to {hi})" if lo is not None and hi is not None else ""
        return f"default {p['default']}{rng}"
    if kind == "angle":
        return f"default {p['default']} degrees"
    if kind == "point":
        return f"default {p['default'][0]} %, {p['default'][1]} % of the layer"
    if kind == "color":
        return f"default {p['default']}"
    return ""


KIND_NAMES = {
    "no_data": "strip", "popup": "popup", "checkbox": "checkbox", "slider": "slider",
    "float_slider": "slider", "angle": "angle", "point": "point", "color": "colour",
    "group_start": "group", "group_end": "group end", "layer": "layer",
}


def parameter_section(info):
    rows = []
    choice_lists = []
    for p in info["params"]:
        if p["type"] in ("layer", "group_end"):
            continue
        name = p["name"]
        rows.append([p["index"], name, KIND_NAMES.get(p["type"], p["type"]), describe_value(p)])
        if p["type"] == "popup":
            choices = ", ".join(f"{k + 1} {c.strip()}" for k, c in enumerate(p.get("choices", [])))
            choice_lists.append(f"**{rst_escape(name)}**: {rst_escape(choices)}.")
    text = table(rows, ["#", "Parameter", "Kind", "Value"])
    if choice_lists:
        text += "\nThe choices of every popup, by number:\n\n" + "\n\n".join(choice_lists) + "\n"
    return text


def on_panel(picture):
    """The effects draw over a transparent frame, mostly in light colours:
    on paper they are shown over the dark panel colour of the host."""
    from PIL import Image  # rst2pdf needs it for pictures all the same

    frame = Image.open(picture).convert("RGBA")
    panel = Image.new("RGBA", frame.size, (0x23, 0x23, 0x23, 255))
    Image.alpha_composite(panel, frame).convert("RGB").save(picture)


def picture_of(zolhost, work, short, text, type_param, choice_index, choice, source):
    """Renders one effect type; falls back to the effect's title strip."""
    project = os.path.join(work, f"{short}-{choice_index}.zolproj")
    picture = os.path.join(work, f"{short}-{choice_index}.png")
    run(zolhost, "new", short, "-o", project, "--size", SIZE, "--duration", "60", "--force")
    if text:
        run(zolhost, "text", project, os.path.join(source, "examples", text))
    if type_param:
        run(zolhost, "set", project, f"{type_param}={choice_index}")
    if short == "typing":
        run(zolhost, "set", project, "Speed (Pixs/Frame)=4", check=False)
    r = run(zolhost, "render", project, "-o", picture, "--frames", str(FRAME), check=False)
    if r.returncode == 0 and os.path.exists(picture):
        on_panel(picture)
        return os.path.basename(picture), True
    strip = os.path.join(work, f"{short}-{choice_index}-strip.png")
    run(zolhost, "strip", project, "-o", strip)
    return os.path.basename(strip), False


def main():
    zolhost, source, work, output = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    generated = []
    for short, effect, text, type_param in EFFECTS:
        info = json.loads(run(zolhost, "info", short).stdout)
        out = [f".. {short}: generated from zolhost info {short}", ""]
        out.append(f"Parameters of {effect}\n" + "-" * (len(effect) + 14) + "\n")
        out.append(parameter_section(info))
        out.append(f"\nEvery effect type of {effect}\n" + "-" * (len(effect) + 22) + "\n")
        choices = [""]
        if type_param:
            choices = next(p["choices"] for p in info["params"] if p["name"] == type_param)
        for k, choice in enumerate(choices, start=1):
            label = choice.strip() or effect
            picture, rendered = picture_of(zolhost, work, short, text, type_param, k, label, source)
            heading = f"{label}" if type_param else f"{effect}"
            out.append(f"\n{heading}\n" + "~" * len(heading) + "\n")
            out.append(f".. image:: {picture}\n   :width: 12cm\n")
            if rendered:
                sample = f" showing examples/{text}" if text else ""
                out.append(f"*{rst_escape(label)}*: frame {FRAME} of a {SIZE} composition{sample}.\n")
            else:
                out.append(f"*{rst_escape(label)}*: this build does not render this effect type yet; its "
                           "effect's title strip stands in for the picture.\n")
        with open(os.path.join(work, f"{short}_generated.rst"), "w") as f:
            f.write("\n".join(out))
        generated.append(short)

    # The strips as the effect-controls panel shows them.
    project = os.path.join(work, "typing-1.zolproj")
    run(zolhost, "strip", project, "-o", os.path.join(work, "strip-title.png"))
    run(zolhost, "strip", project, "-o", os.path.join(work, "strip-presets.png"), "--param", "Files Preset")

    for name in os.listdir(source + "/docs/manual"):
        if name.endswith(".rst"):
            shutil.copy(os.path.join(source, "docs/manual", name), work)
    style = os.path.join(source, "docs/manual/manual.yaml")
    rst2pdf = shutil.which("rst2pdf")
    if not rst2pdf:
        raise RuntimeError("rst2pdf is not installed (apt-get install rst2pdf python3-pil)")
    tmp = output + ".part"
    r = subprocess.run([rst2pdf, os.path.join(work, "Quillarine.rst"), "-o", tmp, "-s", style,
                        "--baseurl", work], capture_output=True, text=True, cwd=work)
    if r.returncode != 0 or not os.path.exists(tmp):
        raise RuntimeError("rst2pdf failed: " + (r.stderr.strip().splitlines() or ["no message"])[-1])
    os.replace(tmp, output)


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # one line, and the build stops
        print(f"build_manual.py: {e}", file=sys.stderr)
        sys.exit(1)
