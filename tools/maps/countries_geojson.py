#!/usr/bin/env python3
"""Makes assets/maps/countries.geojson once from the world-atlas package's
1:110m countries (Natural Earth), converted from TopoJSON by topojson-client:

    npm install --prefix /tmp/npm-assets world-atlas topojson-client
    /tmp/npm-assets/node_modules/.bin/topo2geo countries=/tmp/countries.geojson \\
        < /tmp/npm-assets/node_modules/world-atlas/countries-110m.json
    python3 tools/maps/countries_geojson.py /tmp/countries.geojson assets/maps/countries.geojson

Coordinates are rounded to two decimals (about 1 km), which the 1:110m
outlines do not resolve anyway; the file shrinks to well under half.
"""

import json
import sys


def rounded(value):
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, (int, float)):
        return round(float(value), 2)
    return value


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        doc = json.load(f)
    for feature in doc["features"]:
        geometry = feature.get("geometry")
        if geometry:
            geometry["coordinates"] = rounded(geometry["coordinates"])
    with open(target, "w", encoding="utf-8") as f:
        json.dump(doc, f, separators=(",", ":"), ensure_ascii=False)
    print("countries: %d features" % len(doc["features"]))


if __name__ == "__main__":
    main()
