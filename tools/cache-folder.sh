# Sourced by the scripts that fill a folder of the checkout's cache from Debian
# packages: one filling of a folder at a time, a log, and a private apt state.

# Waits until no other checkout fills the folder, then holds it until the
# script ends.
hold_cache_folder() {
  mkdir -p "$1"
  exec 9>"$1.lock"
  flock 9
}

# Starts an empty log; fail STEP shows the end of the log and stops.
start_log() {
  log="$1"
  : >"$log"
}
fail() {
  tail -n 40 "$log" >&2
  echo "$(basename "$0" .sh): $1 failed (log: $log)" >&2
  exit 1
}

# Makes the folders of a private apt state (lists, cache, sources) in $1 and
# sets apt_dir and apt_private, the options that make apt use them with the
# sources given as Dir::Etc::SourceList ($2) and those in $1/sources.list.d.
private_apt_state() {
  apt_dir="$1"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  apt_private=(-o Dir::Etc::SourceList="$2" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
}
