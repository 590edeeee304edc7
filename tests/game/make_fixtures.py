#!/usr/bin/env python3
"""Writes the resource fixtures: sheet images with Pillow, and chunk files made by the
resource builder from descriptions written here, and a copy of the game's effect files
for the drawing tests. Usage: make_fixtures.py OUT RESBUILDER TTF SOURCE_DIR"""
import json
import os
import shutil
import subprocess
import sys

from PIL import Image

out, resbuilder, ttf, source = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
bundle = os.path.join(out, "bundle")
descriptions = os.path.join(out, "descriptions")
for folder in ("sheets", "fonts", "texts", "compos"):
    os.makedirs(os.path.join(bundle, folder), exist_ok=True)
os.makedirs(descriptions, exist_ok=True)
shutil.copytree(os.path.join(source, "data", "shaders"), os.path.join(bundle, "data", "shaders"))

# A 64 x 32 sheet: a red 16 x 16 square at (0, 0), a green 16 x 8 bar at (16, 0), a
# blue 8 x 8 square at (32, 0); the rest transparent black.
sheet = Image.new("RGBA", (64, 32), (0, 0, 0, 0))
for x in range(16):
    for y in range(16):
        sheet.putpixel((x, y), (255, 0, 0, 255))
for x in range(16, 32):
    for y in range(8):
        sheet.putpixel((x, y), (0, 255, 0, 255))
for x in range(32, 40):
    for y in range(8):
        sheet.putpixel((x, y), (0, 0, 255, 255))
sheet.save(os.path.join(bundle, "sheets", "blocks.png"))
Image.new("RGB", (100, 60), (255, 255, 0)).save(os.path.join(bundle, "sheets", "wide.png"))


def build(name, description, output):
    path = os.path.join(descriptions, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(description, f, ensure_ascii=False, indent=1)
    subprocess.run([resbuilder, "build", path, os.path.join(bundle, output)], check=True,
                   stderr=subprocess.DEVNULL)


build("blocks", {"chunks": [{"type": "sheet", "image": "blocks.png", "sprites": [
    {"name": "red", "x": 0, "y": 0, "width": 16, "height": 16, "anchor": "VCENTER HCENTER"},
    {"name": "green", "x": 16, "y": 0, "width": 16, "height": 8},
    {"name": "blue", "x": 32, "y": 0, "width": 8, "height": 8, "pivotX": 4, "pivotY": 8},
]}]}, "sheets/blocks.dat")

build("wide", {"chunks": [{"type": "sheet", "image": "wide.png", "sprites": [
    {"name": "right", "x": 50, "y": 0, "width": 50, "height": 60}]}]}, "sheets/wide.dat")

build("house", {"chunks": [
    {"type": "composites", "version": 1, "composites": [
        {"name": "house", "parts": [{"sprite": "red", "x": 0, "y": 0},
                                    {"sprite": "blue", "x": 20, "y": 4}]}]},
    {"type": "composites", "version": 2, "composites": [
        {"name": "tower", "parts": [{"sprite": "green", "x": 0, "y": 0},
                                    {"sprite": "green", "x": 0, "y": 8}],
         "extras": [{"name": "flag", "x": 3, "y": -2}]}]},
]}, "compos/house.dat")

# DejaVu Sans at 24 pixels, with a full block whose glyph is solid.
build("dejavu", {"chunks": [{"type": "font", "image": "dejavu.png", "ttf": ttf, "size": 24,
                             "characters": "AVIjgé \u2588", "leading": 3, "tracking": 2}]},
      "fonts/dejavu.dat")

texts = {"locales": ["en_EN", "de_DE", "fr_FR"],
         "texts": {"en_EN": {"PLAY": "Play", "QUIT": "Quit", "EMPTY": ""},
                   "de_DE": {"PLAY": "Spielen", "QUIT": "Beenden", "EMPTY": ""},
                   "fr_FR": {"PLAY": "Jouer", "QUIT": "Quitter", "EMPTY": ""}}}
build("texts", {"chunks": [dict(type="texts", **texts)]}, "texts/menu.dat")
build("legacy_texts", {"layout": "legacy", "chunks": [dict(type="texts", **texts)]},
      "texts/legacy.dat")
build("legacy_sheet", {"layout": "legacy", "chunks": [{"type": "sheet", "image": "blocks.png",
    "sprites": [{"name": "red", "x": 0, "y": 0, "width": 16, "height": 16}]}]},
      "sheets/legacy.dat")

# The chunk files alone seed the chunk reader fuzz target.
seeds = os.path.join(out, "seeds")
os.makedirs(seeds, exist_ok=True)
for folder, _, files in os.walk(bundle):
    for name in files:
        if name.endswith(".dat"):
            kind = os.path.basename(folder)
            shutil.copy(os.path.join(folder, name), os.path.join(seeds, kind + "-" + name))
