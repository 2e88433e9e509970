#!/bin/sh
# Fails, naming the files, when an app unit whose header calls itself "Qt-free" (its .h and .cpp)
# includes Qt. A new Qt-free unit joins the check by saying so at the top of its header.
root=$1
files=$(grep -rlE '^//.*Qt-free' "$root/app" --include='*.h' | while read -r header; do
  unit=${header%.h}
  echo "$header"
  [ -e "$unit.cpp" ] && echo "$unit.cpp"
done)
[ -n "$files" ] || { echo "no unit calls itself Qt-free"; exit 1; }
found=$(grep -lE '#include *<(Q|qt)' $files)
[ -z "$found" ] || { echo "Qt included in a Qt-free unit:"; echo "$found"; exit 1; }
