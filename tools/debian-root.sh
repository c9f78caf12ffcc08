# shellcheck shell=bash
# Sourced by tools/fresh-machine and tools/debian13-root: laying a pristine
# Debian root with debootstrap from the mirror this machine's apt already
# uses, and entering one with bubblewrap. Needs root; bash.

# debian_suite RELEASE: the suite of a release given as 12, 13 or a name.
debian_suite() {
  case "$1" in
    12 | bookworm) echo bookworm ;;
    13 | trixie) echo trixie ;;
    *) return 1 ;;
  esac
}

# debian_root_tools: installs debootstrap and bubblewrap where they are
# missing, and puts /usr/sbin on PATH.
debian_root_tools() {
  local tool need=""
  for tool in debootstrap:debootstrap bwrap:bubblewrap; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || [ -x "/usr/sbin/${tool%%:*}" ] || need="$need ${tool#*:}"
  done
  if [ -n "$need" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    # shellcheck disable=SC2086
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $need >/dev/null
  fi
  PATH="$PATH:/usr/sbin:/sbin"
}

# debian_sources: "URI SUITE" for every suite in this machine's apt
# sources, in both the one-line and the deb822 format.
debian_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { print $2, $3 }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (deb) for (i in uris) for (j in suites) print uris[i], suites[j]
                            deb = 0; delete uris; delete suites }
         /^[ \t]*$/ { flush(); next }
         { sub(/#.*/, "") }
         tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
         tolower($1) == "uris:" { for (i = 2; i <= NF; i++) uris[i] = $i }
         tolower($1) == "suites:" { for (i = 2; i <= NF; i++) suites[i] = $i }
         END { flush() }' "$f"
  done
}

# debian_lay_root SUITE DIR: a pristine minbase root of SUITE in DIR (which
# must not exist), whose apt reaches this machine's mirror the way this
# machine's apt does (a proxy, a snapshot's dates).
debian_lay_root() {
  local suite="$1" dir="$2" codename mirror security f
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  mirror="$(debian_sources | awk -v s="$codename" '$2 == s { print $1; exit }')"
  security="$(debian_sources | awk -v s="$codename-security" '$2 == s { print $1; exit }')"
  [ -n "$mirror" ] || { echo "no Debian mirror for $codename in this machine's apt sources" >&2; return 1; }
  mkdir -p "$(dirname "$dir")"
  debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir.log" 2>&1 || { cat "$dir.log" >&2; return 1; }
  rm -f "$dir.log"
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
  } >"$dir/etc/apt/sources.list"
  for f in /etc/apt/apt.conf.d/*; do
    grep -q '^[[:space:]]*Acquire::' "$f" 2>/dev/null && cp "$f" "$dir/etc/apt/apt.conf.d/"
  done
  # debootstrap leaves its downloads behind; a fresh machine has none.
  rm -f "$dir"/var/cache/apt/archives/*.deb
}

# debian_enter ROOT [BWRAP_ARGUMENT...] -- COMMAND...: runs COMMAND as root in
# ROOT with the network, this machine's /tmp (so that private servers on
# both sides pick free displays and sockets apart) and a clean environment
# (CI passed on). bubblewrap declares the binds for this run alone and
# leaves nothing mounted.
debian_enter() {
  local root="$1"
  shift
  local binds=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do binds+=("$1"); shift; done
  shift
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
  [ -z "${CI:-}" ] || environment+=("CI=$CI")
  bwrap --bind "$root" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys --bind /tmp /tmp \
    --ro-bind /etc/resolv.conf /etc/resolv.conf "${binds[@]}" \
    --die-with-parent -- /usr/bin/env -i "${environment[@]}" "$@"
}
