# Sourced by the scripts: ccache settings that let a fresh clone in another folder reuse the
# cache of an earlier build on the same machine.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
