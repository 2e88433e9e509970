#!/bin/sh
# Fails, naming the file, when a folder of app/ includes a header of another folder that the table
# does not allow it to see. The table lists, for each folder, every folder it may include; a
# folder it does not list may include nothing outside itself. Keeping the table acyclic keeps the
# app's folders in layers: a new edge is a decision, made here.
root=$1
table=$2
# The table itself must stay free of cycles.
sed 's/#.*//' "$table" | awk -F'[: ]+' 'NF > 1 { for (i = 2; i <= NF; i++) if ($i != "") print $1, $i }' |
  tsort >/dev/null 2>&1 || { echo "$table allows a cycle of folders"; exit 1; }
found=$(cd "$root" && grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/[^/"]+/' app/*/ --include='*.h' --include='*.cpp' |
  sed -E 's|^app/([^/:]+)/[^:]*:.*"app/([^/]+)/$|\1 \2 &|' |
  awk -v table="$table" '
    BEGIN {
      while ((getline line < table) > 0) {
        sub(/#.*/, "", line)
        n = split(line, f, /[: ]+/)
        if (n < 1 || f[1] == "") continue
        for (i = 2; i <= n; i++) if (f[i] != "") allowed[f[1] " " f[i]] = 1
      }
    }
    $1 != $2 && !(($1 " " $2) in allowed) { sub(/:.*/, "", $3); print $1 " -> " $2 " (" $3 ")" }')
[ -z "$found" ] || { echo "Folder edges not in $table:"; echo "$found"; exit 1; }
