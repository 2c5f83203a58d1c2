# Sourced at the checkout's root by the scripts that build: paths relative to the checkout let
# every clone share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
