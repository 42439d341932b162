#!/bin/bash
# The Debian trixie root in which the tests run the i686 launcher under Wine
# 10's WoW64 mode: 32-bit Windows code in a 64-bit Wine, no 32-bit Linux
# program anywhere (this machine's kernel runs none). Bookworm's Wine 8 has no
# such mode and trixie's Wine needs a newer glibc than the host's, hence a
# root of its own.
#
#   tools/wow64-root.sh check        fails unless this machine can run 32-bit code
#   tools/wow64-root.sh archive      prints the Debian archive the root comes from
#   tools/wow64-root.sh ensure       makes the root unless a finished one is there
#   tools/wow64-root.sh run CMD...   runs CMD in the root, the project mounted at
#                                    its own path (the tests hand paths on as Z:)
#
# The root is made once per machine, outside the build folders, in a scratch
# folder that is renamed into place only when complete, so a run that died
# half-way leaves nothing that a later run would take. A root made by an older
# recipe is replaced. Every mount lives in a private mount namespace and goes
# with it: nothing stays mounted on the host.
set -euo pipefail
root=${KORVANE_WOW64_ROOT:-/var/cache/korvane/trixie-root}
# Debian's archive comes from this machine's own apt configuration (see
# debian_archive below), so the root is made from wherever the host already
# reaches Debian: a mirror, a proxy or a pinned snapshot.
# KORVANE_DEBIAN_MIRROR overrides it.
mirror=${KORVANE_DEBIAN_MIRROR:-}
# Raise when what goes into the root changes.
recipe="korvane-wow64-root 2: trixie minbase; wine64 libwine xvfb xauth cmake python3 hyperfine; libwine:i386 i386-windows"
project=$(cd "$(dirname "$0")/.." && pwd)
self=$project/tools/wow64-root.sh

die() { echo "$0: $*" >&2; exit 1; }
need_root() {
  [[ $(id -u) -eq 0 ]] || die "making and entering the trixie root needs root (debootstrap, chroot, mounts)"
}

# ---- Inside the private mount namespace (internal) ---------------------------

# Mounts what programs in the root need and the project at its own path, then
# runs the command there with a clean environment (but for DISPLAY-free basics).
enter() {  # enter ROOT CMD...
  local r=$1
  shift
  mount -t proc proc "$r/proc"
  mount --rbind /sys "$r/sys"
  mount --rbind /dev "$r/dev"
  mkdir -p "$r$project"
  mount --bind "$project" "$r$project"
  exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# Runs in a scratch root: Wine and Xvfb from trixie, then the 32-bit PE DLLs
# of libwine:i386 of the very same version (only downloaded and unpacked:
# nothing of i386 is installed, and no 32-bit Linux code is needed).
provision() {  # provision ROOT
  local r=$1
  cp /etc/resolv.conf "$r/etc/resolv.conf"
  rm -f "$r/etc/apt/sources.list"
  cat > "$r/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  cat > "$r/provision.sh" <<'EOF'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# cmake for ctest; python3 and hyperfine for the launch benchmark.
apt-get install -y -q --no-install-recommends wine64 libwine xvfb xauth cmake python3 hyperfine
dpkg --add-architecture i386
apt-get update -q
version=$(dpkg-query -W -f='${Version}' libwine)
mkdir -p /tmp/libwine-i386
cd /tmp/libwine-i386
apt-get download -q "libwine:i386=$version"
dpkg-deb -x libwine_*_i386.deb unpacked
source=unpacked/usr/lib/i386-linux-gnu/wine/i386-windows
[[ -d $source ]] || { echo "libwine:i386 $version holds no $source" >&2; exit 1; }
mkdir -p /usr/lib/x86_64-linux-gnu/wine/i386-windows
cp -a "$source/." /usr/lib/x86_64-linux-gnu/wine/i386-windows/
cd /
rm -rf /tmp/libwine-i386
dpkg --remove-architecture i386 || true
apt-get clean
rm -rf /var/lib/apt/lists/*
EOF
  unshare --mount --propagation private -- "$self" __enter "$r" /bin/bash /provision.sh
  rm -f "$r/provision.sh"
}

codename_of() {  # codename_of ETC: the release named in ETC/os-release
  (. "$1/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}") || true
}

# Prints the URI of Debian's main archive as apt uses it on the machine whose
# configuration is under ETC (/etc here): the first enabled "deb" entry, in
# apt's reading order, whose suite is that machine's own release (its
# codename; not -updates, -security and the like) and whose components
# include main. Both forms of entry are read: deb822 stanzas in
# sources.list.d/*.sources and one-line entries in sources.list and
# sources.list.d/*.list; apt skips other file names, and so does this.
debian_archive() {  # debian_archive ETC
  local etc=$1 codename
  codename=$(codename_of "$etc")
  [[ -n $codename ]] || return 1
  local files=() f
  [[ -f $etc/apt/sources.list ]] && files+=("$etc/apt/sources.list")
  # apt reads sources.list.d in file-name order, both forms mixed.
  while IFS= read -r f; do files+=("$f"); done < <(
    find "$etc/apt/sources.list.d" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) 2>/dev/null |
      LC_ALL=C sort)
  ((${#files[@]})) || return 1
  awk -v codename="$codename" '
    function has(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    function found(uri) { print uri; done = 1; exit }
    # The end of a deb822 stanza: does it name the archive?
    function stanza_end(   n, i, u) {
      if (has(field["types"], "deb") && tolower(field["enabled"]) != "no" &&
          has(field["suites"], codename) && has(field["components"], "main")) {
        n = split(field["uris"], u, /[ \t]+/)
        for (i = 1; i <= n; i++) if (u[i] != "") found(u[i])
      }
      split("", field)
      last = ""
    }
    FNR == 1 { if (deb822) stanza_end(); deb822 = FILENAME ~ /[.]sources$/ }
    # deb822: field names are case-insensitive, a value may go on over
    # indented lines, and "Enabled: no" turns the stanza off.
    deb822 {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
      if ($0 ~ /^[ \t]/) { if (last != "") field[last] = field[last] " " $0; next }
      colon = index($0, ":")
      if (colon == 0) next
      last = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      field[last] = value
      next
    }
    # One-line form: deb [options] URI SUITE COMPONENT...
    {
      sub(/#.*/, "")
      gsub(/\[[^]]*\]/, "")
      if ($1 == "deb" && $3 == codename)
        for (i = 4; i <= NF; i++) if ($i == "main") found($2)
    }
    END { if (!done && deb822) stanza_end() }
  ' "${files[@]}" | sed 's:/*$::'
}

# The archive the root is made from: KORVANE_DEBIAN_MIRROR, or else the one
# in the apt configuration under ETC.
archive() {  # archive ETC
  local uri=$mirror
  [[ -n $uri ]] || uri=$(debian_archive "$1") || true
  [[ -n $uri ]] ||
    die "found no Debian archive in the apt sources under $1/apt (sources.list, sources.list.d/*.list, sources.list.d/*.sources): no enabled \"deb\" entry for suite \"$(codename_of "$1")\" with component main; set KORVANE_DEBIAN_MIRROR to the archive to make the trixie root from"
  echo "$uri"
}

make_root() {
  mirror=$(archive /etc)
  mkdir -p "$(dirname "$root")"
  # A scratch root of a run that died, or a root of an older recipe.
  rm -rf "$root".new.*
  [[ -d $root ]] && rm -rf "$root"
  local scratch
  scratch=$(mktemp -d "$root.new.XXXXXX")
  chmod 755 "$scratch"
  echo "making the trixie root for the WoW64 tests in $root (a few minutes, about 2 GB)"
  # debootstrap mounts /proc and /sys in the root; the namespace takes them away.
  unshare --mount --propagation private -- \
    debootstrap --variant=minbase trixie "$scratch" "$mirror" > "$scratch.log" 2>&1 ||
    { tail -n 30 "$scratch.log" >&2; die "debootstrap of trixie from $mirror failed (log: $scratch.log)"; }
  provision "$scratch" >> "$scratch.log" 2>&1 ||
    { tail -n 30 "$scratch.log" >&2; die "installing Wine 10 and Xvfb in the trixie root failed (log: $scratch.log)"; }
  echo "$recipe" > "$scratch/.korvane-root"
  rm -f "$scratch.log"
  mv -T "$scratch" "$root"
}

# Whether this machine runs 32-bit x86 code at all: the 32-bit user code
# segment of the kernel must be usable (it is not, for instance, under a
# hypervisor that offers no compatibility mode, or with ia32_emulation=0).
# Wine's WoW64 mode switches to that segment to run 32-bit Windows code.
can_run_32bit_code() {
  local probe
  probe=$(mktemp -d /tmp/korvane-cs32.XXXXXX)
  cat > "$probe/probe.c" <<'C'
int main(void) {
    unsigned long selector = 0x23, rights = 0;
    unsigned char usable = 0;
    __asm__("lar %2, %0; setz %1" : "=r"(rights), "=q"(usable) : "r"(selector));
    return usable ? 0 : 1;
}
C
  local status=0
  cc -o "$probe/probe" "$probe/probe.c" && "$probe/probe" || status=1
  rm -rf "$probe"
  return $status
}

case ${1:-} in
  check)
    can_run_32bit_code ||
      die "this machine cannot run 32-bit x86 code (the kernel's 32-bit user code segment is not usable), so Wine's WoW64 mode cannot run the i686 launcher here"
    ;;
  ensure)
    need_root
    mkdir -p "$(dirname "$root")"
    # One maker at a time; the others wait and then reuse its root.
    exec 9>"$root.lock"
    flock 9
    if [[ -f $root/.korvane-root && $(cat "$root/.korvane-root") == "$recipe" ]]; then
      echo "reusing the trixie root $root"
    else
      make_root
    fi
    ;;
  archive)
    # The archive the root would be made from; ETC (default /etc) lets a
    # test point the lookup at a configuration of its own.
    archive "${2:-/etc}"
    ;;
  run)
    need_root
    shift
    [[ -f $root/.korvane-root ]] || die "no trixie root at $root; run '$0 ensure' first"
    exec unshare --mount --propagation private -- "$self" __enter "$root" "$@"
    ;;
  __enter)
    shift
    enter "$@"
    ;;
  *) echo "usage: $0 check | archive [ETC] | ensure | run CMD..." >&2; exit 2 ;;
esac
