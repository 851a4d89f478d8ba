# A minimal Debian 12 for the checks that run on a clean machine (check-debian-install.sh,
# check-fresh-machine.sh), sourced by them: made by debootstrap from the mirror in this machine's
# own apt sources, the system folders mounted into it and every mount undone again, a virtual X
# server it can reach, and commands run in it as root or as a user.
suite=bookworm
root_mounts=()
xvfb_pid=""

# The mirror of apt's own sources that serves the suite, from one-line or deb822 entries.
find_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$file" ] || continue
    awk -v s="$suite" '$1 == "deb" { n = 2; if ($2 ~ /^\[/) while ($n !~ /\]$/) n++; if ($2 ~ /^\[/) n++;
         if ($(n + 1) == s) { print $n; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -r "$file" ] || continue
    awk -v s="$suite" 'BEGIN { RS = ""; FS = "\n" }
      { uri = ""; ok = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split(substr($i, 6), u, " "); uri = u[1] }
          if ($i ~ /^Suites:/) { n = split(substr($i, 8), w, " "); for (j = 1; j <= n; j++) if (w[j] == s) ok = 1 }
        }
        if (ok && uri != "") { print uri; exit } }' "$file"
  done
}

# make_debian_root DIR MIRROR BASE LOG: DIR becomes a minimal bookworm, made by debootstrap from
# MIRROR or copied from BASE when that is not empty, with the updates and security fixes in its
# sources as an installed system has them, and this machine's name resolver. False on failure.
make_debian_root() {
  local dir=$1 mirror=$2 base=$3 log=$4
  if [ -n "$base" ]; then
    cp -a "$base" "$dir" || return 1
  else
    debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$log" 2>&1 || { tail -n 20 "$log"; return 1; }
  fi
  [ -x "$dir/usr/bin/apt-get" ] || { echo "$dir holds no Debian system"; return 1; }
  grep -q "^VERSION_ID=\"12\"" "$dir/etc/os-release" || { echo "$dir is not Debian 12"; return 1; }
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    echo "deb ${mirror%/debian}/debian-security $suite-security main"
  } >"$dir/etc/apt/sources.list"
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  # The certificates this machine's own Node.js is told to trust (a network that inspects TLS
  # needs its own), so that npm in the root reaches the registry as it does here.
  if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "$NODE_EXTRA_CA_CERTS" ]; then
    mkdir -p "$dir/etc/ssl" && cp "$NODE_EXTRA_CA_CERTS" "$dir/etc/ssl/network-ca.crt" 2>/dev/null || true
  fi
  # sudo looks up the machine's own name.
  grep -qw "$(hostname)" "$dir/etc/hosts" 2>/dev/null || echo "127.0.1.1 $(hostname)" >>"$dir/etc/hosts"
}

# The kernel's folders and the devices, as a booted system has them.
mount_system() {
  local dir=$1
  mount -t proc proc "$dir/proc" && root_mounts+=("$dir/proc") || return 1
  mount -t sysfs sysfs "$dir/sys" && root_mounts+=("$dir/sys") || return 1
  mount --rbind /dev "$dir/dev" && mount --make-rslave "$dir/dev" && root_mounts+=("$dir/dev") || return 1
}

# bind_into FOLDER TARGET: FOLDER of this machine seen at TARGET.
bind_into() {
  mkdir -p "$2" && mount --bind "$1" "$2" && root_mounts+=("$2")
}

# Undoes every mount made above, the last first; false when one stays.
unmount_all() {
  local i status=0
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${root_mounts[i]}" || { echo "cannot unmount ${root_mounts[i]}"; status=1; }
  done
  root_mounts=()
  return $status
}

# remove_root DIR: deletes DIR unless something is still mounted below it; false then.
remove_root() {
  if grep -q " $1/" /proc/mounts; then
    echo "$1 still has mounts; it is left in place"
    return 1
  fi
  rm -rf "$1"
}

# start_xvfb WORK: a virtual X server on a display it picks itself; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; return 1; }
  DISPLAY=:$(head -n 1 "$work/display")
  export DISPLAY
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_pid=""
}

# as_root_in DIR COMMAND...: as root there, with apt's questions answered by their defaults.
as_root_in() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# The first shown top-level window of that title on DISPLAY, or nothing.
shown_window() {
  { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n 1
}
