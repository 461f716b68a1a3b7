# parvane-cli dirdisplay over a generated tree (bench/compare/make_trees, its source half)
# beside tree -X -s -D, on one core: Name, Size and DateLastModified of the files, Path and
# DateLastModified of the folders, written to a file; XML, then text and HTML against the same
# tree run.
sections+=(dirdisplay)

bench_dirdisplay() {
  local make_trees="$build/bench/compare/parvane_bench_make_trees"
  for tool in tree "$make_trees"; do
    command -v "$tool" >/dev/null || { echo "dirdisplay: $tool is missing" >&2; return 1; }
  done
  local out
  out=$(mktemp -d)
  # The settings of whoever runs this must not change the figures.
  local config="$out/config"
  local files
  for files in ${FILES//,/ }; do
    local data="$DATA/dirdisplay-$files"
    if [ ! -d "$data/src" ]; then
      rm -rf "$data"
      "$make_trees" "$data" "$files" >/dev/null
    fi
    local folder="$data/src"
    local tree_run=(taskset -c 0 tree -X -s -D "$folder" -o "$out/tree.xml")
    local format
    for format in xml text html; do
      local ours=(env XDG_CONFIG_HOME="$config" taskset -c 0 "$CLI" dirdisplay "$folder"
        --format "$format" --xml-type 1 --folder-props "Path;DateLastModified"
        --file-props "Name;Size;DateLastModified" -o "$out/display.$format")
      bench_row "directory display $format, one core, $(with_commas "$files") files" \
        "tree -X -s -D" ours tree_run
    done
    if [ "$KEEP" != 1 ]; then
      rm -rf "$data"
    fi
  done
  rm -rf "$out"
}
