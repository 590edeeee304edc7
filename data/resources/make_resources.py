#!/usr/bin/env python3
"""Makes the sample bundle's resources at build time: the sprite pictures with Pillow,
the sheet (packed), composite, font and text chunk files with the resource builder, and
the sounds with sox. Usage: make_resources.py BUNDLE_DATA_FOLDER WORK_FOLDER RESBUILDER TTF"""
import json
import os
import subprocess
import sys

from PIL import Image

# The sample game's art is drawn by the modules in the folder beside this script.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "art"))
import blocks  # noqa: E402
import fonts  # noqa: E402
from sounds import make as make_sounds  # noqa: E402
import theme  # noqa: E402
import ui  # noqa: E402
from draw import premultiply_file  # noqa: E402

out, work, resbuilder, ttf = sys.argv[1:5]
for folder in ("images", "fonts", "localization", "audio"):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
art = os.path.join(work, "art")
os.makedirs(art, exist_ok=True)

# Solid pictures, so that a drawn sprite can be found by its colour.
pictures = {
    "panel": ((8, 8), (24, 28, 40, 255)),
    "red_block": ((32, 32), (230, 40, 40, 255)),
    "green_bar": ((48, 16), (40, 200, 60, 255)),
    "blue_square": ((16, 16), (40, 80, 230, 255)),
}
for name, (size, colour) in pictures.items():
    Image.new("RGBA", size, colour).save(os.path.join(art, name + ".png"))


def build(name, description, output):
    path = os.path.join(work, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(description, f, ensure_ascii=False, indent=1)
    subprocess.run([resbuilder, "build", path, os.path.join(out, output)], check=True)


build("sample_sheet", {"chunks": [{"type": "sheet", "image": "sample_sheet.png", "imageWidth": 128,
                                   "sprites": [{"name": name, "file": "art/" + name + ".png"}
                                               for name in pictures]}]},
      "images/sample_sheet.dat")

# The flag: the green bar with the blue square at its right end, both on the bar's top.
build("sample_composites", {"chunks": [{"type": "composites", "version": 1, "composites": [
    {"name": "flag", "parts": [{"sprite": "green_bar", "x": 0, "y": 0},
                               {"sprite": "blue_square", "x": 48, "y": 0}]}]}]},
      "images/sample_composites.dat")

build("sample_font", {"chunks": [{"type": "font", "image": "sample_font.png", "ttf": ttf,
                                  "size": 32, "leading": 4, "tracking": 1,
                                  "characters": "".join(chr(c) for c in range(32, 127)) +
                                  "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u2588"}]},
      "fonts/sample_font.dat")
# The game blends with premultiplied alpha, as its shipped images are stored.
premultiply_file(os.path.join(out, "fonts", "sample_font.png"))

# The start-up texts; the title starts with a full block, which draws solid.
build("TEXTS_BASIC", {"chunks": [{"type": "texts", "locales": ["en_EN", "de_DE"], "texts": {
    "en_EN": {"TITLE": "\u2588 Falling blocks", "LAUNCHES": "Launches"},
    "de_DE": {"TITLE": "\u2588 Fallende Bl\u00f6cke", "LAUNCHES": "Starts"}}}]},
      "localization/TEXTS_BASIC.dat")

# The texts of Tumbleworks, the sample game, in its two locales.
build("TEXTS_TW", {"chunks": [{"type": "texts", "locales": ["en_EN", "de_DE"], "texts": {
    "en_EN": {"TITLE": "Tumbleworks", "SUBTITLE": "Knock out every glimmer!",
              "LEVEL": "Level", "SCORE": "Score", "BALLS": "Balls",
              "HINT": "Drag back from the launcher and let go to launch",
              "SOUND_ON": "Sound: on", "SOUND_OFF": "Sound: off", "LANGUAGE": "Deutsch",
              "KEYS": "Back key: menu    Menu key: restart",
              "RESTART_SHORT": "R", "MENU_SHORT": "M",
              "WON": "Level cleared!", "LOST": "Out of balls", "NEW_BEST": "New best score!",
              "MENU": "Menu", "RESTART": "Restart", "NEXT": "Next"},
    "de_DE": {"TITLE": "Tumbleworks", "SUBTITLE": "Bring jedes Glimmerlicht zu Fall!",
              "LEVEL": "Level", "SCORE": "Punkte", "BALLS": "B\u00e4lle",
              "HINT": "Vom Werfer zur\u00fcckziehen und loslassen",
              "SOUND_ON": "Ton: an", "SOUND_OFF": "Ton: aus", "LANGUAGE": "English",
              "KEYS": "Zur\u00fcck-Taste: Men\u00fc    Men\u00fc-Taste: neu",
              "RESTART_SHORT": "N", "MENU_SHORT": "M",
              "WON": "Geschafft!", "LOST": "Keine B\u00e4lle mehr",
              "NEW_BEST": "Neue Bestleistung!", "MENU": "Men\u00fc", "RESTART": "Neu",
              "NEXT": "Weiter"}}}]},
      "localization/TEXTS_TW.dat")

# The sounds: a one-second start-up chord and three rolling noises, 44.1 kHz stereo; sox
# runs repeatable (-R), so its noise and dither are the same every build.
sounds = {
    "startup": ["synth", "1.0", "sine", "440", "sine", "660", "vol", "0.5"],
    "wood_rolling": ["synth", "0.5", "brownnoise", "vol", "0.3"],
    "rock_rolling": ["synth", "0.5", "pinknoise", "vol", "0.3"],
    "light_rolling": ["synth", "0.5", "whitenoise", "vol", "0.1"],
}
for name, effects in sounds.items():
    subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16",
                    os.path.join(out, "audio", name + ".wav")] + effects, check=True)

# The bold face of the same family, installed beside it.
bold_ttf = os.path.join(os.path.dirname(ttf), "DejaVuSans-Bold.ttf")
sheets = [blocks.make(work, build), theme.make(work, build), ui.make(work, build, bold_ttf)]
fonts.make(out, work, build, ttf, bold_ttf)
make_sounds(out, work)
# TW_CONTACT_SHEETS=1 also writes every sheet's sprites side by side with their names into
# the work folder, for looking at them.
if os.environ.get("TW_CONTACT_SHEETS"):
    for sheet in sheets:
        sheet.contact_sheet(os.path.join(work, sheet.name + "_contact.png"))
