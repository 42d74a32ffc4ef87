#!/usr/bin/env bash
# The README's test command: installs the Debian packages the test suite
# needs and the machine lacks, then configures, builds and runs every test
# (the default workflow preset; further arguments go to it, e.g. --fresh).
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/install-deps tests
cmake --workflow --preset default "$@"
