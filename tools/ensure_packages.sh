#!/usr/bin/env bash
# Checks that the Debian packages the build needs are installed, before anything is built.
# As root it installs the missing ones; otherwise it names the command that installs them and
# fails. On a system without dpkg it checks nothing. Called by run_tests.sh and run_example.sh.
#
# With --workflow it checks the workflow's engine (snakemake) instead, for the workflow's tests:
# as root it installs it; otherwise it only names the command (the tests that need it skip).
#
# To add a dependency, add its Debian package name to this list (one a line).
packages=(
    g++
    make
    cmake
    libgtest-dev
    libhts-dev
    zlib1g-dev
)
optional=0
if [[ ${1:-} = --workflow ]]; then
    packages=(snakemake)
    optional=1
fi

command -v dpkg-query >/dev/null 2>&1 || exit 0

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)
    [[ $status = installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
    echo "Installing the missing Debian packages: ${missing[*]}"
    if { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; } \
        >/tmp/ensure_packages.$$.log 2>&1; then
        rm -f /tmp/ensure_packages.$$.log
        exit 0
    fi
    echo "Installing them failed (log: /tmp/ensure_packages.$$.log)." >&2
    exit 1
fi
echo "Missing Debian packages: ${missing[*]}" >&2
echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
((optional)) && exit 0
exit 1
