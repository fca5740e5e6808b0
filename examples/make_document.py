"""Builds a small layered PSD document through the Python API.

    make_document.py [OUTPUT]

OUTPUT defaults to example.psd in the current folder. The document, 480 x
320 pixels, holds from the bottom up:

    Background   a pixel layer: a sky drawn row by row
    Scene        a group with
      Sun          a pixel layer drawn with Graphics
      Hill         a shape layer: a vector outline with a colour fill
    Badge        a pixel layer with effects: a drop shadow and a stroke
    Title        a text layer
    Warm         an adjustment layer (hue and saturation)
"""

import os
import sys

import vemora.psd as psd
from vemora.psd import Color, Graphics, PointF, Rectangle

layers = psd.fileformats.psd.layers
vectorpaths = psd.fileformats.core.vectorpaths
resources = layers.layerresources
FillType = layers.fillsettings.FillType

WIDTH, HEIGHT = 480, 320


def plane(width, height, value):
    """One channel of a layer: width x height samples, row by row."""
    return bytes(value(x, y) for y in range(height) for x in range(width))


def background():
    top, bottom = (70, 130, 220), (200, 225, 245)

    def channel(i):
        rows = [bytes([top[i] + (bottom[i] - top[i]) * y // (HEIGHT - 1)]) * WIDTH for y in range(HEIGHT)]
        return b"".join(rows)

    return layers.Layer(Rectangle(0, 0, WIDTH, HEIGHT), channel(0), channel(1), channel(2), "Background")


def sun():
    # A transparent square layer with a disc drawn on it.
    size = 110
    layer = layers.Layer(Rectangle(320, 30, size, size), plane(size, size, lambda x, y: 0),
                         plane(size, size, lambda x, y: 0), plane(size, size, lambda x, y: 0), "Sun")
    graphics = Graphics(layer)
    graphics.clear(Color.transparent)
    graphics.fill_ellipse(psd.brushes.SolidBrush(Color.from_argb(255, 250, 200, 60)), Rectangle(5, 5, 100, 100))
    return layer


def outline(shape_layer, points):
    """Sets the outline of a shape layer to the closed polygon through
    `points` (fractions of the canvas width and height). The layer's path
    is its own: edits of it, its shapes and their knots reach the layer."""
    knots = []
    for x, y in points:
        knot = vectorpaths.BezierKnotRecord()
        knot.path_points = [PointF(x, y)] * 3  # no curve: both controls on the anchor
        knots.append(knot)
    shape = resources.PathShape()
    shape.set_items(knots)
    shape_layer.path.set_items([shape])


def build(path):
    with psd.fileformats.psd.PsdImage(WIDTH, HEIGHT) as image:
        image.add_layer(background())

        scene = image.add_layer_group("Scene", 1, True)
        scene.add_layer(sun())
        hill = image.add_shape_layer()
        hill.name = "Hill"
        outline(hill, [(0.0, 0.8), (0.3, 0.55), (0.55, 0.7), (0.8, 0.5), (1.0, 0.6), (1.0, 1.0), (0.0, 1.0)])
        fill = layers.filllayers.FillLayer.create_instance(FillType.COLOR).fill_settings
        fill.color = Color.from_argb(255, 70, 150, 80)
        hill.fill = fill
        hill.update()  # its pixels painted from its outline and fill
        scene.add_layer(hill)

        badge = layers.Layer(Rectangle(36, 226, 150, 60), plane(150, 60, lambda x, y: 235),
                             plane(150, 60, lambda x, y: 95), plane(150, 60, lambda x, y: 70), "Badge")
        image.add_layer(badge)
        shadow = badge.blending_options.add_drop_shadow()
        shadow.distance = 6
        shadow.size = 8
        stroke = badge.blending_options.add_stroke(FillType.COLOR)
        stroke.size = 3

        title = image.add_text_layer("Hello, layers", Rectangle(24, 20, 300, 48))
        title.name = "Title"
        title.update_text("Hello, layers", 30.0, Color.white)

        warm = image.add_hue_saturation_adjustment_layer()
        warm.name = "Warm"
        warm.hue = 12
        warm.saturation = 25

        options = psd.imageoptions.PsdOptions()
        options.refresh_image_preview_data = True  # the merged image readers show, drawn from the layers
        image.save(path, options)
    return path


def main(argv):
    path = argv[1] if len(argv) > 1 else "example.psd"
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    print("built", build(path))


if __name__ == "__main__":
    main(sys.argv)
