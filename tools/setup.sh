#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine and fetches the source
# packages built with our own settings. Safe to run again: each step is skipped
# when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=${DEPS_DIR:-$root/third_party}

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format dpkg-dev patch
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev libmpg123-dev libcurl4-openssl-dev
  libcjson-dev libssl-dev openssl libopenal-dev libopenal1 libegl-dev libgles-dev libopengl-dev libegl-mesa0
  libgl1-mesa-dri libsdl2-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev 7zip zip unzip imagemagick
  python3-pil libfreetype-dev fonts-dejavu-core python3 xdg-utils sox lame mpg123 xvfb xauth x11-apps
  locales-all libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  # The benchmarks' peer: the same scenes run in LÖVE 11.4 in the same benchmark run.
  love
)

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_ apt-get update -q
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source entries mirror the machine's own binary entries, so no host is named here.
src_list=/etc/apt/sources.list.d/project-deb-src.sources
if [ ! -f "$src_list" ]; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    # Each stanza whose types include "deb" is repeated with the type "deb-src".
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
      {
        n = split($0, line, "\n"); out = ""; keep = 0
        for (i = 1; i <= n; i++) {
          if (line[i] ~ /^Types:/ && (" " substr(line[i], 7) " ") ~ /[ \t]deb[ \t]/) { line[i] = "Types: deb-src"; keep = 1 }
          out = out line[i] "\n"
        }
        if (keep) print out
      }' "$f" >> "$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "${tmp}.list"
  done
  [ -s "$tmp" ] && sudo_ install -m 644 "$tmp" "$src_list"
  [ -s "${tmp}.list" ] && sudo_ install -m 644 "${tmp}.list" /etc/apt/sources.list.d/project-deb-src.list
  rm -f "$tmp" "${tmp}.list"
  sudo_ apt-get update -q
fi

mkdir -p "$deps"
# Each source is fetched at the version its patches were written for (deps/sources.txt).
# When the archive no longer holds that version, the current one is fetched; configuring
# then applies the patches without fuzz and stops, naming the version, if one does not fit.
while read -r name version probe; do
  case $name in '' | '#'*) continue ;; esac
  compgen -G "$deps/$name-*/$probe" > /dev/null && continue
  if ! (cd "$deps" && apt-get source -q "$name=$version"); then
    echo "setup: $name $version is not in the archive; fetching its current version" >&2
    (cd "$deps" && apt-get source -q "$name")
  fi
done < "$root/deps/sources.txt"
