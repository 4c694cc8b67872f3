#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the scheduler. Without a display the
# scheduler renders its window and its printed pages to files under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kirva-scheduler
mkdir -p out
exec build/bin/kirva-scheduler "$@"
