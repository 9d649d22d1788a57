#!/usr/bin/env bash
# Checks a built mp3handler.dll: it exports exactly GetPluginFactory, InitDll and ExitDll,
# imports only DLLs that the system itself has (no C++ runtime, libgcc or winpthread beside
# it), and carries both UI templates as raw-data resources.
#   windows-check-dll.sh DLL SYSTEM32_FOLDER
set -euo pipefail
dll=$1
system32=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
objdump=x86_64-w64-mingw32-objdump
failed=0

dump=$("$objdump" -p "$dll")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$dump" | sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort | xargs)
if [ "$exports" = "ExitDll GetPluginFactory InitDll" ]; then
  echo "exports: $exports"
else
  echo "FAILED: the DLL exports '$exports', expected exactly ExitDll GetPluginFactory InitDll" >&2
  failed=1
fi

imports=$(sed -n 's/^\s*DLL Name: //p' <<< "$dump" | sort -u | xargs)
echo "imports: $imports"
# The listing is taken whole first: under pipefail, `ls | grep -q` fails whenever grep
# stops reading before ls has written everything.
system_dlls=$(ls "$system32")
for name in $imports; do
  if ! grep -qix "$name" <<< "$system_dlls"; then
    echo "FAILED: the DLL imports $name, which is not a system DLL" >&2
    failed=1
  fi
done

# windres reads the resources back out of the DLL (their bytes are compared with
# resources/ by the Wine test ModuleResources).
rc=$(x86_64-w64-mingw32-windres -i "$dll" -O rc 2>/dev/null || true)
for entry in "SKIN.XML:" "ID3V1.XML:LANGUAGE 7, 1"; do
  name=${entry%%:*}
  language=${entry#*:}
  block=$(grep -B3 "^\"$name\" RCDATA" <<< "$rc" || true)
  if [ -z "$block" ] || { [ -n "$language" ] && ! grep -q "^$language\$" <<< "$block"; }; then
    echo "FAILED: the DLL has no raw-data resource $name ${language:+($language)}" >&2
    failed=1
  else
    echo "resource: $name raw data${language:+, $language}"
  fi
done

[ "$failed" -eq 0 ] || exit 1
