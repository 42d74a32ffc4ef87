#!/usr/bin/env bash
# The README's main command: installs the Debian packages the program needs
# and the machine lacks, builds pixelprep-letterbox (Release, no tests)
# and letterboxes a bundled photograph into build/letterbox/coffee.npy,
# .json and .png. Further arguments go to the program (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/install-deps program
cmake --preset letterbox --log-level=WARNING
cmake --build --preset letterbox
echo
build/letterbox/apps/letterbox/pixelprep-letterbox testdata/photos/coffee.png \
  -o build/letterbox/coffee "$@"
