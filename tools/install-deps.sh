#!/usr/bin/env bash
# Installs the Debian packages the build, tests, demo and benchmarks need, when missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      libdeflate-dev liblzma-dev liblz4-dev libzstd-dev libxxhash-dev
      libgsl-dev libclang-dev clang libclang-rt-14-dev
      libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
      python3-iminuit
      clang-19 libclang-19-dev libclang-cpp19-dev llvm-19-dev libreadline-dev
      librsvg2-bin librsvg2-dev libcpp-httplib-dev chromium fonts-dejavu-core
      libcli11-dev libtbb-dev poppler-utils
      snakemake slurm-wlm munge bc time iproute2
      xeus-dev jupyter-notebook jupyter-client python3-jupyter-client jupyter-nbconvert python3-nbformat)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# rootdump (the independent reader used by tests) and the JSROOT renderer need node and npm
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
