# Sourced at the checkout's root by the scripts that build. Paths relative to the checkout let
# every clone share the compiler cache; depend mode takes a missed compile's headers from the
# compiler's own dependency file instead of running the preprocessor once more.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_DEPEND=true
