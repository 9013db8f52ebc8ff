# Sourced by the Windows scripts, never run on its own: finds the Windows dependency prefix and the cross tools.
#   windowsPrefix        prints the prefix folder: LUNVERA_WIN64_PREFIX (a folder, or a .tar.xz of one, unpacked
#                        once into the cache), else the full prefix deps.sh built, else the newest shared archive
#                        unpacked when its FreeTDS has TLS, else deps.sh's TLS layer on it; returns 1 when there is
#                        none of these (deps.sh then builds one)
#   sharedPrefixArchive  prints the newest ../shared/windows/lunvera-win64-prefix-*.tar.xz beside the clone, if any
#   toolchainFile        prints the CMake toolchain file

windowsRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
windowsCache=${LUNVERA_WIN64_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lunvera/win64}

# The prefix deps.sh builds lives in a folder named after the recipe's own hash: a changed recipe builds anew.
recipeKey() { sha256sum "$windowsRoot/scripts/windows/deps.sh" | cut -c1-16; }
builtPrefix() { echo "$windowsCache/built-$(recipeKey)/prefix"; }
# The shared archive ARCHIVE with OpenSSL and FreeTDS with TLS built on top, by this recipe.
layerPrefix() { echo "$windowsCache/layer-$(recipeKey)-$(sha256sum "$1" | cut -c1-16)/lunvera-win64-prefix"; }
# Whether the FreeTDS of prefix DIR speaks TLS: its DB-Library imports OpenSSL's libssl.
freetdsHasTls() { grep -qa 'libssl-[0-9]*-x64\.dll' "$1/bin/libsybdb-5.dll" 2>/dev/null; }

sharedPrefixArchive() {
  local newest
  newest=$(ls -1 "$windowsRoot"/../shared/windows/lunvera-win64-prefix-*.tar.xz 2>/dev/null | sort | tail -n 1)
  [ -n "$newest" ] && echo "$newest"
}

# Unpacks an archive holding one folder into the cache, once per archive content; prints that folder.
unpackedPrefix() {
  local archive=$1 key dir top
  key=$(sha256sum "$archive" | cut -c1-16)
  dir=$windowsCache/unpacked-$key
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    tar -xJf "$archive" -C "$dir" || { rm -rf "$dir"; return 1; }
    touch "$dir/.complete"
  fi
  top=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$top" ] && [ -d "$top/lib/cmake/Qt6" ] || { echo "no Qt 6 prefix in $archive" >&2; return 1; }
  echo "$top"
}

windowsPrefix() {
  local given=${LUNVERA_WIN64_PREFIX:-}
  if [ -n "$given" ]; then
    case $given in
      *.tar.xz) [ -f "$given" ] || { echo "LUNVERA_WIN64_PREFIX: no file $given" >&2; return 1; }
                unpackedPrefix "$given" ;;
      *) [ -d "$given/lib/cmake/Qt6" ] || { echo "LUNVERA_WIN64_PREFIX: no Qt 6 prefix in $given" >&2; return 1; }
         (cd "$given" && pwd) ;;
    esac
    return
  fi
  local built archive unpacked
  built=$(builtPrefix)
  [ -f "$built/.complete" ] && { echo "$built"; return 0; }
  archive=$(sharedPrefixArchive) || return 1
  built=$(layerPrefix "$archive")
  [ -f "$built/.complete" ] && { echo "$built"; return 0; }
  unpacked=$(unpackedPrefix "$archive") && freetdsHasTls "$unpacked" && { echo "$unpacked"; return 0; }
  return 1
}

toolchainFile() { echo "$windowsRoot/scripts/windows/mingw64-toolchain.cmake"; }
