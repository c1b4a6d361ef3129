# Sourced by the shell tests. lack_of_trusted_folders DIR prints nothing
# where the program would trust a site file in DIR's folders: DIR and every
# folder above it up to / belong to root or this user and no one else may
# write them (unless sticky, as /tmp); else it prints the need and what is
# missing, for the skip line. Inside a user namespace as an ordinary user no
# folder is such: / itself shows as owned by the unmapped user (65534).
lack_of_trusted_folders() {
  local dir me uid mode
  dir=$(cd "$1" && pwd -P) || { echo "needs folders that belong to root or this user: $1 cannot be examined"; return; }
  me=$(id -u)
  while :; do
    read -r uid mode < <(stat -L -c '%u %a' "$dir") || {
      echo "needs folders that belong to root or this user: the folder $dir cannot be examined"
      return
    }
    if [ "$uid" != 0 ] && [ "$uid" != "$me" ]; then
      local nobody=""
      [ "$uid" != 65534 ] || nobody=" (nobody, as in a user namespace)"
      echo "needs folders that belong to root or this user: the folder $dir belongs to user $uid$nobody"
      return
    fi
    if (((8#$mode & 8#022) && !(8#$mode & 8#1000))); then
      echo "needs folders that belong to root or this user: the folder $dir can be written by its group or others"
      return
    fi
    [ "$dir" = / ] && return
    dir=$(dirname "$dir")
  done
}
