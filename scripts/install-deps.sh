#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
set -e
PACKAGES="g++ cmake make pkg-config ccache libsdl2-dev zlib1g-dev libimgui-dev \
libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
