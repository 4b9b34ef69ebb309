# Shared by the scripts: where things are, and a ccache that hits across clones of the repository.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
jobs=${ORVO_JOBS:-$(nproc)}

# configure DIR [cmake options…]: configures once, then only re-runs what Ninja decides.
configure() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja "$@"
  fi
}
