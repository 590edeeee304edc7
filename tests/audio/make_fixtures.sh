#!/bin/sh
# Writes the sound files the audio tests read, with independent tools: WAV files by sox,
# each with its samples as sox itself extracts them (.raw), and MP3 files by lame from a
# known WAV, each with its samples as the mpg123 program decodes them (.raw).
# Usage: make_fixtures.sh OUT_DIR SOX LAME MPG123
set -eu
out=$1 sox=$2 lame=$3 mpg123=$4
mkdir -p "$out"

# 1001 frames each, so 8-bit mono data chunks have odd sizes and end with a pad byte.
for bits in 8 16; do
  if [ "$bits" = 8 ]; then enc=unsigned-integer; else enc=signed-integer; fi
  for ch in 1 2; do
    for rate in 8000 11025 22050 44100 48000; do
      name="$out/pcm${bits}_${ch}ch_${rate}"
      "$sox" -D -r "$rate" -c "$ch" -n -b "$bits" -e "$enc" "$name.wav" \
        synth 1001s sine 440 sine 660 vol 0.9
      "$sox" "$name.wav" -t raw "$name.raw"
    done
  done
done

# IEEE float samples: a WAV of format code 3.
"$sox" -D -r 8000 -c 1 -n -b 32 -e floating-point "$out/float32.wav" synth 100s sine 440

# MP3: stereo 44.1 kHz at 128 kbit/s and mono 22.05 kHz, each from a sox WAV.
"$sox" -D -r 44100 -c 2 -n -b 16 "$out/tone44s.wav" synth 1.5 sine 440 sine 660 vol 0.8
"$lame" --quiet -b 128 "$out/tone44s.wav" "$out/tone44s.mp3"
"$sox" -D -r 22050 -c 1 -n -b 16 "$out/tone22m.wav" synth 0.7 sine 300 vol 0.8
"$lame" --quiet "$out/tone22m.wav" "$out/tone22m.mp3"
for f in tone44s tone22m; do
  "$mpg123" -q -s "$out/$f.mp3" > "$out/$f.raw"
done
