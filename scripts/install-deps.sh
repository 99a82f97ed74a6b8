#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the window need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q -o DPkg::Lock::Timeout=300 \
    cmake ninja-build g++ pkg-config \
    qt6-base-dev libcurl4-openssl-dev libicu-dev zlib1g-dev \
    libgtest-dev libcpp-httplib-dev \
    fonts-wqy-microhei clang libclang-rt-14-dev \
    python3 chromium chromium-driver libncurses-dev bsdutils \
    xfsprogs e2fsprogs "$@"
