#!/bin/sh
# The Debian packages as a desk gets them: built by scripts/package-deb,
# checked by lintian, then installed into a clean root and used there, and
# removed and purged, after which nothing of them may be left.
#
# The clean root is this machine's own root under an overlay, in a mount
# namespace of the test's own: it has the machine's compiler and pkg-config
# but no recogn, and its upper layer (a tmpfs) holds exactly what the
# packages changed. Everything mounted lies in that namespace and goes with
# it, on failure too.
#
#   deb_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu

fail() {
    echo "deb_test: $*" >&2
    exit 1
}

MODE=outside
case "${1:-}" in
    --in-namespace | --installed) MODE=${1#--}; shift ;;
esac
TRIPLET=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
LIBDIR=/usr/lib/$TRIPLET
SIMULATOR=$LIBDIR/recogn/simulator
PACKAGES="librecogn1 idcard librecogn-dev"

# The steps inside the installed root; $1 is the folder of the .deb files.
installed_steps() {
    debs=$1
    export EL_LOG=/tmp/el.log LC_ALL=C.UTF-8
    step() { echo "-- $*"; }

    step "dpkg -i"
    dpkg -i "$debs"/*.deb
    for package in $PACKAGES; do
        dpkg-query -W -f='${Status}\n' "$package" | grep -q "install ok installed" || fail "$package is not installed"
    done

    step "idcard doctor in the simulator folder"
    TERMB_SIM_SCENARIO=$SIMULATOR/scenarios/resident-card.json "$SIMULATOR/idcard" doctor ||
        fail "the installed simulator's doctor found a fault"
    step "idcard read in the simulator folder"
    out=$(TERMB_SIM_SCENARIO=$SIMULATOR/scenarios/resident-card.json "$SIMULATOR/idcard" read)
    echo "$out"
    echo "$out" | grep -q "ID number *440304198506120035" || fail "the simulated card was not read"

    # Without an SDK the installed tool says where it belongs: beside the
    # installed library (/lib/<triplet> is the same folder on a merged /usr,
    # and the dynamic linker's cache may name it so).
    step "idcard doctor without an SDK"
    if out=$(/usr/bin/idcard doctor 2>&1); then fail "doctor passed without an SDK: $out"; fi
    echo "$out" | grep -q "/lib/$TRIPLET/libtermb.so is missing" || fail "doctor does not name $LIBDIR/libtermb.so: $out"

    # The C example from librecogn-dev, built by pkg-config alone, against
    # the installed library with the simulated SDK put where an integrator
    # puts the vendor's: beside librecogn.so.1. So the installed library
    # itself is what is tried, in the host and in its helper (which lies in
    # recogn/ and loads the SDK of the library's folder), not the
    # simulator's own copies.
    step "a C host built with pkg-config"
    cc -o /tmp/read_card /usr/share/recogn/examples/c/read_card.c $(pkg-config --cflags --libs recogn)
    cp "$SIMULATOR/libtermb.so" "$LIBDIR/libtermb.so"
    for mode in in-process helper; do
        out=$(RECOGN_SDK_PROCESS=$mode TERMB_SIM_SCENARIO=$SIMULATOR/scenarios/resident-card.json /tmp/read_card) ||
            fail "the C host failed ($mode): $out"
        echo "$mode: $out"
        echo "$out" | grep -q "ID number: 440304198506120035" || fail "the C host read no card ($mode)"
    done
    # The integrator's file, not the package's: taken away again.
    rm "$LIBDIR/libtermb.so"

    step "the bridge's unit"
    unit=/usr/lib/systemd/user/idcard-serve.service
    grep -q "^ExecStart=/usr/bin/idcard serve" "$unit" || fail "the unit does not start /usr/bin/idcard"
    if command -v systemd-analyze >/dev/null; then
        systemd-analyze verify "$unit"
    else
        echo "systemd-analyze is not on this machine: the unit is not verified"
    fi
    # Enabled by nobody: no link to it anywhere in the user units' places;
    # the README's command for every user's login links it, and takes the
    # link away again.
    enabled() { [ -n "$(find /etc/systemd/user -name idcard-serve.service 2>/dev/null)" ]; }
    if enabled; then fail "the package enabled the unit"; fi
    if command -v systemctl >/dev/null; then
        # The folders that enabling makes are the test's, not the package's.
        made=""
        for dir in /etc/systemd/user /etc/systemd/user/default.target.wants; do
            [ -d "$dir" ] || made="$dir $made"
        done
        systemctl --global enable idcard-serve
        enabled || fail "systemctl --global enable idcard-serve linked nothing"
        systemctl --global disable idcard-serve
        if enabled; then fail "systemctl --global disable idcard-serve left a link"; fi
        for dir in $made; do if [ -d "$dir" ]; then rmdir "$dir"; fi; done
    fi

    step "dpkg -r"
    # shellcheck disable=SC2086
    files=$(dpkg -L $PACKAGES | while read -r path; do if [ ! -d "$path" ]; then echo "$path"; fi; done)
    [ -n "$files" ] || fail "dpkg -L lists no files of the packages"
    # shellcheck disable=SC2086
    dpkg -r $PACKAGES
    # None is a configuration file, so -r alone takes every one away.
    for path in $files; do
        if [ -e "$path" ] || [ -L "$path" ]; then fail "dpkg -r left $path"; fi
    done
    step "dpkg --purge"
    # shellcheck disable=SC2086
    dpkg --purge $PACKAGES
    for package in $PACKAGES; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        case $status in
            "" | *" not-installed") ;;
            *) fail "$package is still known to dpkg after --purge: $status" ;;
        esac
    done
}

if [ "$MODE" = installed ]; then
    installed_steps "$1"
    exit 0
fi
SOURCE=$1
BUILD=$2
WORK=$3

if [ "$MODE" = outside ]; then
    [ "$(id -u)" -eq 0 ] ||
        fail "this test installs the packages into an overlay of / in a mount namespace of its own, which needs root: run it as root (CI does)"
    for package in $PACKAGES; do
        if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "install ok installed"; then
            fail "$package is installed on this machine, so its root is no clean root for the test"
        fi
    done
    rm -rf "$WORK"
    mkdir -p "$WORK/debs"
    RECOGN_DEB_NO_BUILD=1 "$SOURCE/scripts/package-deb" "$BUILD" "$WORK/debs"

    # Errors fail; the warnings accepted are in packaging/deb/*.lintian-overrides.
    command -v lintian >/dev/null || fail "lintian is missing: run scripts/setup"
    status=0
    lintian --fail-on error --pedantic "$WORK"/debs/*.deb >"$WORK/lintian.txt" 2>&1 || status=$?
    grep -v '^running with root privileges' "$WORK/lintian.txt" || true
    [ "$status" -eq 0 ] || fail "lintian found errors (status $status)"
    unshare --mount true 2>/dev/null ||
        fail "this machine refuses a mount namespace (unshare --mount), which the test's clean root needs: run it as root with the right to mount (CI does)"
    exec unshare --mount --fork "$0" --in-namespace "$SOURCE" "$BUILD" "$WORK"
fi

# In the namespace: nothing mounted here reaches the machine.
mount --make-rprivate /
LAYERS=$WORK/layers
ROOT=$WORK/root
mkdir -p "$LAYERS" "$ROOT"
# The upper layer on a tmpfs of its own: an upper folder on the root's own
# file system would overlap the lower layer, which the kernel refuses.
mount -t tmpfs recogn-layers "$LAYERS" || fail "cannot mount a tmpfs (is this a container without mount rights?)"
mkdir "$LAYERS/upper" "$LAYERS/work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$LAYERS/upper,workdir=$LAYERS/work" "$ROOT" ||
    fail "cannot mount an overlay of / at $ROOT"
# Unmounted in the end, the root with all below it and then the layers
# (the namespace's end would drop them too).
cleanup() {
    umount -R "$ROOT" || echo "deb_test: could not unmount $ROOT" >&2
    umount "$LAYERS" || echo "deb_test: could not unmount $LAYERS" >&2
}
trap cleanup EXIT
mount -t proc proc "$ROOT/proc"
mount --rbind /dev "$ROOT/dev"
# What the test brings and what the programs write for it stay out of the
# upper layer: the .deb files on /mnt, the el log and the C host in /tmp,
# what systemd-analyze keeps of a run in /run (lost at each boot anyway).
mount -t tmpfs recogn-tmp "$ROOT/tmp"
mount -t tmpfs recogn-run "$ROOT/run"
mount --bind "$WORK/debs" "$ROOT/mnt"

cp "$0" "$ROOT/tmp/deb_test.sh"
chroot "$ROOT" /bin/sh /tmp/deb_test.sh --installed /mnt

# What is left in the upper layer: only dpkg's own records and the
# dynamic linker's cache, which its trigger rewrites. Anything else, file
# or folder, is something the packages left behind.
#   /var/lib/dpkg/...          the package database, its backups, triggers
#   /var/log/dpkg.log          dpkg's log of what it did
#   /etc/ld.so.cache           rewritten by ldconfig (the libraries' trigger)
#   /var/cache/ldconfig/...    ldconfig's auxiliary cache
#   /var/cache/man/...         man-db's index (its trigger, for idcard.1)
upper=$LAYERS/upper
left=$(cd "$upper" && find . -mindepth 1 \( -type d -exec sh -c '[ ! -d "/$1" ]' _ {} \; -print \) -o \( ! -type d -print \) |
    sed 's|^\./|/|' | grep -v -e '^/var/lib/dpkg/' -e '^/var/log/dpkg\.log$' -e '^/etc/ld\.so\.cache$' \
        -e '^/var/cache/ldconfig/' -e '^/var/cache/man/' || true)
echo "-- changed in the root after --purge (dpkg's records aside):"
echo "${left:-(nothing)}"
[ -z "$left" ] || fail "the packages left this behind after --purge:
$left"
echo "deb_test: installed, used, removed and purged cleanly"
