# Sourced by scripts/run and the shell tests. untrusted_folder DIR prints
# nothing where VELNORIX would read a site file in DIR as far as folders go:
# DIR and every folder above it up to / belong to root or this user, and
# group and others may not write them (unless sticky, as /tmp). Else it
# prints the first folder that fails and why. Inside a user namespace as an
# ordinary user every path fails: / shows as owned by the unmapped user 65534.
untrusted_folder() {
  local dir me uid mode
  dir=$(cd "$1" 2>/dev/null && pwd -P) || { echo "the folder $1 cannot be examined"; return; }
  me=$(id -u)
  while :; do
    read -r uid mode < <(stat -L -c '%u %a' "$dir" 2>/dev/null) || {
      echo "the folder $dir cannot be examined"
      return
    }
    if [ "$uid" != 0 ] && [ "$uid" != "$me" ]; then
      if [ "$uid" = 65534 ]; then
        echo "the folder $dir belongs to user $uid (nobody, as in a user namespace)"
      else
        echo "the folder $dir belongs to user $uid"
      fi
      return
    fi
    if (((8#$mode & 8#022) && !(8#$mode & 8#1000))); then
      echo "the folder $dir can be written by its group or others"
      return
    fi
    [ "$dir" = / ] && return
    dir=$(dirname "$dir")
  done
}

# make_own_folder DIR: makes DIR and the folders above it that are missing
# writable by this user alone, whatever the umask; folders that are there
# are left as they are.
make_own_folder() {
  (umask 022 && mkdir -p -- "$1")
}
