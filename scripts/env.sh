# Sourced by the scripts: ccache settings that let a fresh clone in another folder reuse the
# cache of an earlier build on the same machine.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
# The tests compile against precompiled headers; ccache caches such compilations only when told
# that the header's definitions and time stamps do not change the result.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs="$(nproc 2>/dev/null || echo 2)"
