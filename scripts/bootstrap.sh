#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and tests with.
# As root it runs apt-get; otherwise it prints the one command to run and stops.
set -euo pipefail

packages=(
  cmake pkg-config g++ make
  libsdl2-dev libfreetype-dev fonts-dejavu-core
  nlohmann-json3-dev libcurl4-openssl-dev curl libcpp-httplib-dev libssl-dev
  libturbojpeg0-dev libpng-dev libsqlite3-dev libboost-dev
  libpqxx-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  xvfb xauth imagemagick
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages; run as root:"
  echo "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi

apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
