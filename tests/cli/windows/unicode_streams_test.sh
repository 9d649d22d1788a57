#!/usr/bin/env bash
# mp3host.exe under Wine as a Windows user meets it: run from a folder named in three scripts, names with Ç, 日本
# and an emoji in arguments and folders, a path of more than 330 characters, standard streams carrying 0x1A and LF
# bytes both ways, and the bytes it writes to a console and to a file.
#   unicode_streams_test.sh WINE PROGRAM_FOLDER WORK_FOLDER   (PROGRAM_FOLDER holds mp3host.exe and mp3handler.dll)
set -euo pipefail
wine=$1
program_folder=$2
work=$3/unicode
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
tag_of() { /usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; print(ID3(sys.argv[1], load_v1=False)[sys.argv[2]].text[0])' "$1" "$2"; }

# The program in a folder whose name the ANSI code page cannot spell: it must still find its own DLL.
home="程序 Ç 🎵"
mkdir "$home"
cp "$program_folder/mp3host.exe" "$program_folder/mp3handler.dll" "$home/"
host() { "$wine" "$home/mp3host.exe" "$@"; }

# A source whose bytes hold 0x1A and LF, which text-mode streams would end at or widen.
sox -n -r 44100 -c 2 -b 16 source.wav synth 2 sine 300 sine 500
/usr/bin/python3 -c 'import sys; b = open("source.wav", "rb").read(); sys.exit(not (b.count(b"\x1a") and b.count(b"\n")))' ||
  fail "the source holds no 0x1A or no LF byte"

echo "== standard streams"
host -q export source.wav from-file.mp3
host -q export - - < source.wav > from-pipe.mp3
cmp from-file.mp3 from-pipe.mp3 || fail "export from standard input to standard output differs from the file's export"
host -q import from-file.mp3 to-file.wav
host -q import - - < from-file.mp3 > to-pipe.wav
cmp to-file.wav to-pipe.wav || fail "import from standard input to standard output differs from the file's import"
[ "$(soxi -s to-pipe.wav)" = "$(soxi -s source.wav)" ] || fail "the piped import has $(soxi -s to-pipe.wav) frames"
echo "standard input and output carried the MP3 and the WAV bytes unchanged"

echo "== names in arguments and folders"
title="Çé日本🎵 title"
mkdir "in Ç 日本 🎵"
for name in "Ç" "日本語" "🎵"; do cp source.wav "in Ç 日本 🎵/$name.wav"; done
host -q --prefs "prefs Ç/日本.json" export "in Ç 日本 🎵" "outÇ 日本 🎵" --id3v2 --title "$title" --artist "Björk"
for name in "Ç" "日本語" "🎵"; do
  file="outÇ 日本 🎵/$name.mp3"
  [ -f "$file" ] || fail "export did not write $file"
  [ "$(tag_of "$file" TIT2)" = "$title" ] && [ "$(tag_of "$file" TPE1)" = "Björk" ] ||
    fail "$file has title $(tag_of "$file" TIT2), artist $(tag_of "$file" TPE1)"
done
ffmpeg -v quiet -y -f lavfi -i "color=c=red:s=16x16" -frames:v 1 "cover 日本.png"
host -q tag "outÇ 日本 🎵/Ç.mp3" "outÇ 日本 🎵/🎵.mp3" --album "Album 日本" \
  --picture "cover 日本.png"
[ "$(tag_of "outÇ 日本 🎵/🎵.mp3" TALB)" = "Album 日本" ] || fail "tag did not write the album"
/usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; sys.exit(not ID3(sys.argv[1]).getall("APIC"))' \
  "outÇ 日本 🎵/Ç.mp3" || fail "tag did not take the picture cover 日本.png"
[ -f "prefs Ç/日本.json" ] && [ -z "$(host -q --prefs "prefs Ç/日本.json" settings 2>&1 > /dev/null)" ] ||
  fail "the preferences were not saved in prefs Ç/日本.json or not read back"
host -q gain "outÇ 日本 🎵"
for name in "Ç" "日本語" "🎵"; do
  /usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; sys.exit(not ID3(sys.argv[1]).getall("TXXX:REPLAYGAIN_ALBUM_GAIN"))' \
    "outÇ 日本 🎵/$name.mp3" || fail "gain wrote no album values into $name.mp3"
done
host -q import "outÇ 日本 🎵" "back Ç"
[ -f "back Ç/日本語.wav" ] || fail "import of the folder did not write back Ç/日本語.wav"
echo "export, tag (a picture and preferences too), gain and import took the names whole"

echo "== a path beyond 330 characters"
deep="deep"
while [ ${#deep} -lt 330 ]; do deep="$deep/a folder name of some length Ç"; done
mkdir -p "$deep"
cp source.wav "$deep/日本.wav"
host -q export "$deep/日本.wav" "$deep/日本.mp3" --id3v2 --title "$title"
host -q tag "$deep/日本.mp3" --album "Album 日本"
host -q gain "$deep/日本.mp3"
host -q import "$deep/日本.mp3" "$deep/back.wav"
[ "$(soxi -s "$deep/back.wav")" = "$(soxi -s source.wav)" ] || fail "the deep import has the wrong length"
[ "$(tag_of "$deep/日本.mp3" TIT2)" = "$title" ] && [ "$(tag_of "$deep/日本.mp3" TALB)" = "Album 日本" ] ||
  fail "the deep file's title is $(tag_of "$deep/日本.mp3" TIT2), its album $(tag_of "$deep/日本.mp3" TALB)"
# A path a user gives with the long-path prefix, "/" and all, as the program then joins names to it.
prefixed="\\\\?\\Z:$(pwd | tr / '\\')"
host -q export "$prefixed/source.wav" "$prefixed\\prefixed Ç.mp3" --id3v2 --title "$title"
host -q tag "$prefixed\\prefixed Ç.mp3" --album "Album 日本"
[ "$(tag_of "prefixed Ç.mp3" TALB)" = "Album 日本" ] || fail "the \\\\?\\ path was not tagged"
host -q export deep walked
[ -f "walked/${deep#deep/}/日本.mp3" ] || fail "the folder walk left out the deep file"
echo "every command read and wrote the $(( ${#work} + ${#deep} + 12 ))-character path; the walk found its file"

echo "== bytes to a file and to a console"
host info "outÇ 日本 🎵/🎵.mp3" > info.txt
grep -q "outÇ 日本 🎵.🎵.mp3" info.txt && grep -q "$title" info.txt || fail "info to a file: $(cat info.txt)"
host info --json "outÇ 日本 🎵/🎵.mp3" > info.json
/usr/bin/python3 -c 'import json, sys
line = json.loads(open("info.json", "rb").read().decode("utf-8").splitlines()[0])
sys.exit(not line["file"].endswith("\U0001F3B5.mp3"))' || fail "--json: $(cat info.json)"
# Wine hands a console's UTF-16 to its terminal in the locale's encoding (bytes written to the console would go
# through its code page instead); it shows a character beyond the BMP as two U+FFFD, so the emoji is left out.
LC_ALL=C.UTF-8 script -qec "$wine '$home/mp3host.exe' info 'outÇ 日本 🎵/🎵.mp3'" /dev/null > console.txt
grep -q "title    Çé日本" console.txt && grep -q "artist   Björk" console.txt && ! grep -q "Ã" console.txt ||
  fail "info on a console: $(cat console.txt)"
echo "a file got UTF-8, --json valid UTF-8, the console the characters"
