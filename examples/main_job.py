"""The main road through the Python API: open a layered document, walk its
layers, change two of them, render and export.

    main_job.py [DOCUMENT] [--out FOLDER] [--text TEXT] [--hide NAME]

Without DOCUMENT, the example document of make_document.py is built into
FOLDER first (FOLDER/example.psd) and opened. The job prints the layer tree
(kind, name, visibility, opacity, blend mode, bounds; a group's layers
indented below it), sets the text of the top-most text layer to TEXT and
hides the layer NAME (default: the top-most pixel layer), then writes into
FOLDER/<document name>/:

    composite.png   the document as it now looks
    layers/         one PNG per layer that draws something of its own
    edited.psd      the edited document

Run it again on edited.psd to see the edits in its layer tree. FOLDER
defaults to main-job in the current folder.
"""

import argparse
import os
import re
import sys

import vemora.psd as psd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_document  # noqa: E402 (beside this script)

P = psd.fileformats.psd
L = P.layers
BlendMode = psd.fileformats.core.blending.BlendMode

DEFAULT_TEXT = "Edited with vemora.psd"


def kind_of(layer):
    """The layer's kind and the layer as a wrapper of that kind. A layer
    list holds every layer as a plain Layer; the casts reach what it is."""
    for kind, cls in (("group", L.LayerGroup), ("divider", L.SectionDividerLayer), ("text", L.TextLayer),
                      ("shape", L.ShapeLayer), ("fill", L.filllayers.FillLayer),
                      ("smart object", L.smartobjects.SmartObjectLayer),
                      ("adjustment", L.adjustmentlayers.AdjustmentLayer)):
        typed = cls._cast_as(layer).value
        if typed is not None:
            return kind, typed
    return "pixel", layer


def tree(image):
    """(index in image.layers, depth, kind, typed layer) from the top of the document down, the
    order of a layers panel. The list is stored bottom first, each group's
    layers between its divider (below them) and its header (above them)."""
    depth, out = 0, []
    stored = list(image.layers)
    for index in reversed(range(len(stored))):
        kind, typed = kind_of(stored[index])
        if kind == "divider":
            depth -= 1
            continue
        out.append((index, depth, kind, typed))
        if kind == "group":
            depth += 1
    return out


def describe(depth, kind, layer):
    blend = BlendMode(layer.blend_mode_key).name.lower().replace("_", " ")
    if has_pixels(kind, layer):
        bounds = "%d,%d to %d,%d" % (layer.left, layer.top, layer.right, layer.bottom)
    else:
        bounds = "drawn from its settings" if kind in ("shape", "fill") else "no pixels"
    line = "%-12s %-24s %-7s %6d%%  %-14s %s" % (
        kind, "  " * depth + layer.name, "yes" if layer.is_visible else "no",
        round(layer.opacity * 100 / 255), blend, bounds)
    if kind == "text":
        line += "  %r" % layer.text
    return line


def has_pixels(kind, layer):
    """Whether the layer holds pixels of its own (a group's header and an
    adjustment layer hold none; a shape or fill layer may be drawn from its
    settings alone)."""
    return kind != "group" and layer.right > layer.left and layer.bottom > layer.top


def print_tree(image, title):
    shown = tree(image)
    records = len(image.layers)
    # image.layers also holds each group's divider record, which the tree
    # does not show.
    print("%s: %d x %d, %d layers%s" % (title, image.width, image.height, len(shown),
                                        "" if records == len(shown) else " (%d records with the groups' dividers)"
                                        % records))
    print("  %-12s %-24s %-7s %7s  %-14s %s" % ("kind", "name", "visible", "opacity", "blend mode", "bounds"))
    for _, depth, kind, layer in shown:
        print("  " + describe(depth, kind, layer))


def file_name(index, name):
    return "%02d-%s.png" % (index, re.sub(r"[^\w.-]+", "_", name).strip("_") or "layer")


def save_layers(image, folder):
    """One PNG per layer with pixels of its own; a shape or fill layer
    drawn from its settings alone is rendered alone on the canvas."""
    os.makedirs(folder, exist_ok=True)
    saved = 0
    layers = list(image.layers)
    for number, (index, _, kind, layer) in enumerate(tree(image), 1):
        path = os.path.join(folder, file_name(number, layer.name))
        if has_pixels(kind, layer):
            layer.save(path, psd.imageoptions.PngOptions())
        elif kind in ("shape", "fill"):
            # Alone: every other layer hidden but the groups, so that the
            # groups it sits in show it.
            shown = [l.is_visible for l in layers]
            for i, other in enumerate(layers):
                other.is_visible = i == index or kind_of(other)[0] in ("group", "divider")
            try:
                image.save(path, psd.imageoptions.PngOptions())
            finally:
                for other, was in zip(layers, shown):
                    other.is_visible = was
        else:
            continue
        saved += 1
    return saved


def edit(image, text, hide):
    layers = tree(image)
    texts = [layer for _, _, kind, layer in layers if kind == "text"]
    if texts:
        print("text of %r: %r -> %r" % (texts[0].name, texts[0].text, text))
        texts[0].update_text(text)
    else:
        print("no text layer to edit")
    if hide is None:
        pixels = [layer for _, _, kind, layer in layers if kind == "pixel"]
        hide = pixels[0].name if pixels else None
    hidden = [layer for _, _, _, layer in layers if layer.name == hide]
    if hidden:
        hidden[0].is_visible = False
        print("hid %r" % hide)
    elif hide is not None:
        print("no layer named %r to hide" % hide)


def run(document, out, text=DEFAULT_TEXT, hide=None):
    """Runs the job on `document` and returns the folder it wrote."""
    folder = os.path.join(out, os.path.splitext(os.path.basename(document))[0])
    with P.PsdImage(document) as image:
        os.makedirs(folder, exist_ok=True)
        print_tree(image, document)
        edit(image, text, hide)

        composite = os.path.join(folder, "composite.png")
        image.save(composite, psd.imageoptions.PngOptions())
        print("composite:", composite)
        count = save_layers(image, os.path.join(folder, "layers"))
        print("%d layer images in: %s" % (count, os.path.join(folder, "layers")))

        edited = os.path.join(folder, "edited.psd")
        options = psd.imageoptions.PsdOptions(image)
        options.refresh_image_preview_data = True  # the merged image a reader shows, drawn with the edits
        image.save(edited, options)
        print("edited document:", edited)
    return folder


def main(argv):
    parser = argparse.ArgumentParser(description="Opens a layered document, prints its layers, edits and exports it.")
    parser.add_argument("document", nargs="?", help="a PSD or PSB document (default: the example document)")
    parser.add_argument("--out", default="main-job", help="output folder (default: ./main-job)")
    parser.add_argument("--text", default=DEFAULT_TEXT, help="the new text of the top-most text layer")
    parser.add_argument("--hide", help="the name of the layer to hide (default: the top-most pixel layer)")
    args = parser.parse_args(argv[1:])
    document = args.document
    if document is None:
        os.makedirs(args.out, exist_ok=True)
        document = make_document.build(os.path.join(args.out, "example.psd"))
        print("built the example document:", document)
    elif not os.path.exists(document):
        parser.error("no such document: %s" % document)
    run(document, args.out, args.text, args.hide)


if __name__ == "__main__":
    main(sys.argv)
