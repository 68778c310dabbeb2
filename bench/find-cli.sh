# Sourced by the benchmark scripts: sets cli to the mosaikor-cli to time, MOSAIKOR_CLI if set,
# else the release build, else the ci build of the tree above ($here); exits 2 when there is none.
cli=${MOSAIKOR_CLI:-}
if [ -z "$cli" ]; then
  for candidate in "$here/build/release/mosaikor-cli" "$here/build/ci/mosaikor-cli"; do
    if [ -x "$candidate" ]; then cli=$candidate; break; fi
  done
fi
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
  echo "mosaikor-cli nicht gefunden; zuerst bauen (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
