# parvane-cli rename as a user runs it (the history kept, its output to /dev/null):
# - in place over 100,000 files (FILES' first count), back and forth (bench/rename/flip.sh),
#   beside one process calling rename(2) for the same pairs (bench/rename/rename_pairs.c);
# - with --preserve into a fresh "Renamed Files", beside cp -p of the same files into a fresh
#   folder (each side's copies removed between runs, untimed);
# - listing 10,000 photos ordered by the date taken (a dry run), beside exiv2 printing every
#   photo's DateTimeOriginal in one process: on one core, and on every core.
sections+=(rename)
goal_sections+=(rename)

bench_rename() {
  local make_photos="$build/bench/rename/parvane_bench_make_photos"
  for tool in cc exiv2 python3 "$make_photos"; do
    command -v "$tool" >/dev/null || { echo "rename: $tool is missing" >&2; return 1; }
  done
  local files=${FILES%%,*}
  local data="$DATA/rename"
  rm -rf "$data"
  mkdir -p "$data/ours" "$data/peer"
  cc -O2 -o "$data/rename_pairs" "$repo/bench/rename/rename_pairs.c"
  python3 - "$data" "$files" <<'PY'
import os, sys
data, count = sys.argv[1], int(sys.argv[2])
block = os.urandom(4096)
for side in ("ours", "peer"):
    for i in range(count):
        with open(os.path.join(data, side, "IMG_%06d.jpg" % i), "wb") as f:
            f.write(block)
with open(os.path.join(data, "pairs"), "w") as forward, \
        open(os.path.join(data, "pairs.back"), "w") as back:
    for i in range(count):
        forward.write("IMG_%06d.jpg\tHoliday%06d.JPG\n" % (i, i + 1))
        back.write("Holiday%06d.JPG\tIMG_%06d.jpg\n" % (i + 1, i))
PY
  sync
  local flip="$repo/bench/rename/flip.sh"
  local moves=("$flip" ours "$CLI" "$data/ours")
  local pairs=("$flip" peer "$data/rename_pairs" "$data/peer" "$data/pairs")
  GOAL="<= 1.1x" bench_row "rename $(with_commas "$files") files in place" "rename(2) a pair, one process" \
    moves pairs

  local preserve=("$CLI" rename "$data/ours" --ext JPG --prefix Holiday --start 000001 --preserve)
  local cp_p=(sh -c "find '$data/peer' -maxdepth 1 -name '*.jpg' -print0 | xargs -0 cp -p -t '$data/copies'")
  local fresh_ours=(sh -c "rm -rf '$data/ours/Renamed Files'; sync")
  local fresh_peer=(sh -c "rm -rf '$data/copies'; mkdir '$data/copies'; sync")
  # the originals' names again
  if [ -e "$data/ours.flipped" ]; then "${moves[@]}" >/dev/null; fi
  if [ -e "$data/peer.flipped" ]; then "${pairs[@]}"; fi
  GOAL="<= 1.1x" bench_row "rename $(with_commas "$files") files with --preserve" "cp -p" \
    preserve cp_p fresh_ours fresh_peer
  rm -rf "$data/ours" "$data/peer" "$data/copies"

  if [ "$GOALS_ONLY" = 1 ]; then # the photos' rows have no goal
    [ "$KEEP" = 1 ] || rm -rf "$data"
    return 0
  fi
  "$make_photos" "$data/photos" 10000
  local taken=("$CLI" rename "$data/photos" --ext JPG --prefix H --order taken --dry-run)
  local taken_one=(taskset -c "$CORE" "${taken[@]}" --threads 1)
  local exiv2_one=(taskset -c "$CORE" sh -c "exec exiv2 -g Exif.Photo.DateTimeOriginal -Pv '$data/photos'/*.jpg")
  bench_row "list 10,000 photos by date taken, one core" "exiv2 -g Exif.Photo.DateTimeOriginal -Pv" \
    taken_one exiv2_one
  local exiv2_all=(sh -c "exec exiv2 -g Exif.Photo.DateTimeOriginal -Pv '$data/photos'/*.jpg")
  bench_row "list 10,000 photos by date taken, every core" "exiv2 -g Exif.Photo.DateTimeOriginal -Pv" \
    taken exiv2_all
  if [ "$KEEP" != 1 ]; then
    rm -rf "$data"
  fi
}
