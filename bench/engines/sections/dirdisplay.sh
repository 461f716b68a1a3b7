# parvane-cli dirdisplay over a generated tree (bench/compare/make_trees, its source half)
# beside tree, the output written to a file: Name, Size and DateLastModified of the files, Path
# and DateLastModified of the folders. On one core each format against the tree command that
# makes the same kind of output (XML: tree -X, text: tree, HTML: tree -H); on every core the XML
# against tree -X; and the JSON output on one core against tree -J, which completes the peak
# memory of every format.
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
    local count
    count=$(with_commas "$files")
    local format flag peer
    for format in xml text html json; do
      case "$format" in
        xml) flag=(-X) ;;
        text) flag=() ;;
        html) flag=(-H .) ;;
        json) flag=(-J) ;;
      esac
      peer="tree ${flag[*]:+${flag[*]} }-s -D"
      local tree_run=(taskset -c "$CORE" tree "${flag[@]}" -s -D "$folder" -o "$out/tree.$format")
      local ours=(env XDG_CONFIG_HOME="$config" taskset -c "$CORE" "$CLI" dirdisplay "$folder"
        --format "$format" --xml-type 1 --folder-props "Path;DateLastModified"
        --file-props "Name;Size;DateLastModified" -o "$out/display.$format")
      bench_row "directory display $format, one core, $count files" "$peer" ours tree_run
    done
    local every=(env XDG_CONFIG_HOME="$config" "$CLI" dirdisplay "$folder" --format xml
      --xml-type 1 --folder-props "Path;DateLastModified"
      --file-props "Name;Size;DateLastModified" -o "$out/display.xml")
    local tree_xml=(tree -X -s -D "$folder" -o "$out/tree.xml")
    bench_row "directory display xml, every core, $count files" "tree -X -s -D" every tree_xml
    if [ "$KEEP" != 1 ]; then
      rm -rf "$data"
    fi
  done
  rm -rf "$out"
}
