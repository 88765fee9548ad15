#!/usr/bin/python3
"""One fresh process of the desktop GIS side of compare_gis.sh.

Opens the map set's three layers (segments, arcs, labels) from the GeoPackage
that compare_gis.sh made from bench_mapset's export, and renders 1920 x 1080
images with the GIS's parallel map renderer (the one its desktop uses), as
bench_mapset does with the program's own view:

  open    the layers opened and styled (open_ms), then the first image at the
          full extent (first_image_ms);
  window  the layers opened (not timed), the first image of the 1 % window
          (window_first_ms), a second one (window_warm_ms), then the full
          extent twice (full_warm_ms: the second).

Prints one JSON line of figures and checks (feature counts, pixels that are
not the background). Exits 1 when a check fails.

  gis_render.py open|window GPKG [--no-antialiasing] [--save=PREFIX]

--save writes the images as PREFIX-full.png and PREFIX-window.png.
"""
import json
import math
import os
import sys
import time

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from qgis.core import (  # noqa: E402  (the GIS's own Python API)
    Qgis,
    QgsApplication,
    QgsLineSymbol,
    QgsMapRendererParallelJob,
    QgsMapSettings,
    QgsNullSymbolRenderer,
    QgsPalLayerSettings,
    QgsProperty,
    QgsRectangle,
    QgsSingleSymbolRenderer,
    QgsTextFormat,
    QgsUnitTypes,
    QgsVectorLayer,
    QgsVectorLayerSimpleLabeling,
)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor, QImage  # noqa: E402

# The set and the windows as bench_mapset has them (kSide, kFull, kWindow).
# The map's X is up (north) and Y to the right (east): here x = Y, y = X.
WIDTH, HEIGHT = 1920, 1080
SIDE = 10000.0
SEGMENTS, ARCS, LABELS = 1_000_000, 100_000, 100_000
FULL_HALF_Y = SIDE * WIDTH / HEIGHT / 2
FULL = QgsRectangle(SIDE / 2 - FULL_HALF_Y, 0.0, SIDE / 2 + FULL_HALF_Y, SIDE)
WIN_X = math.sqrt(SIDE * SIDE / 100 * HEIGHT / WIDTH)
WIN_Y = WIN_X * WIDTH / HEIGHT
WINDOW = QgsRectangle(SIDE / 2 - WIN_Y / 2, SIDE / 2 - WIN_X / 2, SIDE / 2 + WIN_Y / 2, SIDE / 2 + WIN_X / 2)
BACKGROUND = QColor(255, 255, 255)
INK = QColor(32, 32, 32)
LABEL_HEIGHT = 2.5  # metres, the texts' height in the set


def open_layers(gpkg):
    """The three layers from the GeoPackage, styled: dark lines, labels of the
    texts' height in map units turned by their angle, no point markers, and
    every label drawn (no collision removal), as the program draws every
    text."""
    def layer(name):
        lyr = QgsVectorLayer(f"{gpkg}|layername={name}", name, "ogr")
        if not lyr.isValid():
            raise SystemExit(f"gis_render: layer {name} not valid in {gpkg}")
        return lyr

    segments, arcs, labels = layer("segments"), layer("arcs"), layer("labels")
    for lyr in (segments, arcs):
        symbol = QgsLineSymbol.createSimple({})
        symbol.setColor(INK)
        lyr.setRenderer(QgsSingleSymbolRenderer(symbol))
    labels.setRenderer(QgsNullSymbolRenderer())
    text = QgsTextFormat()
    text.setSize(LABEL_HEIGHT)
    text.setSizeUnit(QgsUnitTypes.RenderMapUnits)
    text.setColor(INK)
    pal = QgsPalLayerSettings()
    pal.fieldName = "txt"
    pal.placement = QgsPalLayerSettings.OverPoint
    pal.displayAll = True
    pal.setFormat(text)
    props = pal.dataDefinedProperties()
    props.setProperty(QgsPalLayerSettings.LabelRotation, QgsProperty.fromField("angle"))
    pal.setDataDefinedProperties(props)
    labels.setLabeling(QgsVectorLayerSimpleLabeling(pal))
    labels.setLabelsEnabled(True)
    return segments, arcs, labels


def render(layers, extent, antialiasing):
    """One image with the parallel renderer; returns (seconds, image)."""
    settings = QgsMapSettings()
    settings.setLayers([layers[2], layers[1], layers[0]])  # the labels on top
    settings.setDestinationCrs(layers[0].crs())
    settings.setOutputSize(QSize(WIDTH, HEIGHT))
    settings.setOutputDpi(96)
    settings.setBackgroundColor(BACKGROUND)
    settings.setFlag(QgsMapSettings.Antialiasing, antialiasing)
    settings.setExtent(extent)
    t0 = time.perf_counter()
    job = QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage()
    return time.perf_counter() - t0, image


def drawn_pixels(image):
    """Pixels that are not the background."""
    image = image.convertToFormat(QImage.Format_RGB32)
    bits = image.constBits()
    bits.setsize(image.sizeInBytes())
    background = BACKGROUND.rgb() & 0xFFFFFF
    row = image.bytesPerLine() // 4
    words = memoryview(bytes(bits)).cast("I")
    n = 0
    for y in range(image.height()):
        line = words[y * row:y * row + image.width()]
        n += sum(1 for v in line if (v & 0xFFFFFF) != background)
    return n


def main(argv):
    if len(argv) < 3 or argv[1] not in ("open", "window"):
        raise SystemExit(__doc__)
    mode, gpkg = argv[1], os.path.abspath(argv[2])
    antialiasing = "--no-antialiasing" not in argv
    save = next((a.split("=", 1)[1] for a in argv if a.startswith("--save=")), None)

    QgsApplication.setPrefixPath("/usr", True)
    app = QgsApplication([], False)
    app.initQgis()
    out = {"mode": mode, "version": Qgis.QGIS_VERSION, "antialiasing": antialiasing}

    t0 = time.perf_counter()
    layers = open_layers(gpkg)
    opened = time.perf_counter() - t0
    if mode == "open":
        out["open_ms"] = opened * 1e3
        seconds, image = render(layers, FULL, antialiasing)
        out["first_image_ms"] = seconds * 1e3
        out["open+first_image_ms"] = (opened + seconds) * 1e3
    else:
        seconds, image = render(layers, WINDOW, antialiasing)
        out["window_first_ms"] = seconds * 1e3
        seconds, image = render(layers, WINDOW, antialiasing)
        out["window_warm_ms"] = seconds * 1e3
        out["window_pixels"] = drawn_pixels(image)
        if save:
            image.save(save + "-window.png")
        render(layers, FULL, antialiasing)
        seconds, image = render(layers, FULL, antialiasing)
        out["full_warm_ms"] = seconds * 1e3
    if save:
        image.save(save + "-full.png")

    counts = [lyr.featureCount() for lyr in layers]
    out["features"] = counts
    out["pixels"] = drawn_pixels(image)
    ok = counts == [SEGMENTS, ARCS, LABELS] and out["pixels"] > 0 and out.get("window_pixels", 1) > 0
    out["ok"] = ok
    print(json.dumps(out), flush=True)
    del layers, image
    app.exitQgis()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
