#!/usr/bin/env bash
# Checks the installation the way a user meets it, on a clean copy of the committed sources
# (HEAD): the build of the programs with GoogleTest hidden from CMake, cmake --install into a
# temporary prefix, runs of the installed programs from another folder on the installed example
# data, --version of every program, and the Debian package made by cpack.
#
#   tools/check_install.sh [--dpkg]
#
# --dpkg (as root) also installs the package with dpkg -i, runs a program from the PATH and
# removes the package again; it is skipped when the package is already installed.
# Environment: JOBS (parallel build jobs, default 2), KEEP=1 keeps the temporary folder.
# Prints one line per check and ends with status 1 if any failed. Takes about a minute per core.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
package=tetraploid-linkage
with_dpkg=0
[[ ${1:-} = --dpkg ]] && with_dpkg=1

tmp=$(mktemp -d)
installed_by_us=0
cleanup() {
    ((installed_by_us)) && dpkg -r "$package" >/dev/null
    if [[ ${KEEP:-0} = 1 ]]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

failures=0
pass() { echo "ok      $*"; }
fail() { echo "FAILED  $*"; failures=$((failures + 1)); }
finish() { ((failures == 0)) && echo "all checks passed" || echo "$failures check(s) failed"; exit $((failures > 0)); }

# ---- clean sources, build without GoogleTest ----
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
    echo "note: uncommitted changes are not part of the check (it uses HEAD)"
fi
mkdir -p "$tmp/src"
git -C "$root" archive HEAD | tar -x -C "$tmp/src"
build=$tmp/build
if cmake -S "$tmp/src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
         -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$tmp/configure.log" 2>&1 &&
   cmake --build "$build" -j "$jobs" >"$tmp/build.log" 2>&1; then
    pass "build with BUILD_TESTING=OFF and GoogleTest hidden"
else
    fail "build with BUILD_TESTING=OFF and GoogleTest hidden (logs: configure.log, build.log; KEEP=1 keeps them)"
    finish
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The user programs: the ten, the simulator, and the newer programs whose folders exist.
programs="snp_pairwise snp_grouping snp_distance dosage_grouping dosage_segregation qtl_prepare"
programs+=" qtl_interval qtl_permutation qtl_models qtl_allele_pair simulate_cross"
for p in snp_map dosage_import qtl_genome suite_report; do
    [[ -f $tmp/src/$p/CMakeLists.txt ]] && programs+=" $p"
done
expected=$(tr ' ' '\n' <<<"$programs" | sort)

built=$(ls "$build/bin" | sort)
if [[ $built = "$expected" && ! -e $build/tests ]]; then
    pass "only the programs are built (no tests, benchmarks or fuzz targets)"
else
    fail "built programs: $(echo $built); expected: $(echo $expected)"
fi

# ---- install into a temporary prefix ----
prefix=$tmp/prefix
if cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    pass "cmake --install"
else
    fail "cmake --install (install.log)"
    finish
fi
got=$(ls "$prefix/bin" | sort)
[[ $got = "$expected" ]] && pass "bin holds every program and nothing else" ||
    fail "bin holds: $(echo $got); expected: $(echo $expected)"
for f in README.md CHANGELOG.md; do
    [[ -f $prefix/share/doc/$package/$f ]] && pass "share/doc/$package/$f" || fail "share/doc/$package/$f missing"
done
ls "$tmp/src" | grep -qiE '^(license|licence|copying)' ||
    echo "note: the sources hold no licence file, so none is installed"
diff -r "$tmp/src/examples" "$prefix/share/$package/examples" >/dev/null &&
    pass "share/$package/examples holds the example data" || fail "share/$package/examples differs from examples/"

# ---- the installed programs run from anywhere ----
run=$tmp/run
mkdir -p "$run"
cp "$prefix/share/$package/examples/example.SNPloc" "$run/"
(
    cd "$run" && export PATH="$prefix/bin:$PATH"
    [[ $(command -v snp_grouping) = "$prefix/bin/snp_grouping" ]] &&
        printf 'example\n2\n' | timeout 300 snp_grouping >snp_grouping.console.txt 2>&1 &&
        grep -q 'Final grouping' example.SNPchi
) && pass "installed snp_grouping on the installed example data, from another folder" ||
    fail "installed snp_grouping on the example data (see run/ with KEEP=1)"
(
    cd "$run" && export PATH="$prefix/bin:$PATH"
    timeout 60 simulate_cross --out sim/fam --individuals 20 --chromosomes 1 --markers 5 >/dev/null 2>&1 &&
        [[ -s sim/fam.SNPloc ]]
) && pass "installed simulate_cross writes a family" || fail "installed simulate_cross"

# ---- one version ----
wrong=""
for p in $programs; do
    answer=$(cd "$run" && timeout 10 "$prefix/bin/$p" --version </dev/null 2>/dev/null)
    [[ $answer = "$p $version" ]] || wrong+=" $p"
done
[[ -z $wrong ]] && pass "every program answers --version with '<program> $version'" ||
    fail "--version is not '<program> $version' for:$wrong"

# ---- Debian package ----
if (cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1); then
    pass "cpack -G DEB"
else
    fail "cpack -G DEB (cpack.log)"
    finish
fi
deb=$(ls "$build"/${package}_"${version}"_*.deb 2>/dev/null | head -n 1)
if [[ -z $deb ]]; then
    fail "no ${package}_${version}_<arch>.deb in the build folder"
    finish
fi
pass "package $(basename "$deb")"
listed=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -n 's|^\./usr/bin/\(.\)|\1|p' | sort)
[[ $listed = "$expected" ]] && pass "the package lists every program under usr/bin" ||
    fail "usr/bin of the package: $(echo $listed)"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends = *libgomp1* && $depends = *libstdc++6* ]] && pass "Depends: $depends" ||
    fail "Depends lacks libgomp1 or libstdc++6: $depends"
[[ $(dpkg-deb -f "$deb" Version) = "$version" ]] && pass "package version $version" ||
    fail "package version $(dpkg-deb -f "$deb" Version), project version $version"

if ((with_dpkg)); then
    if [[ $(id -u) != 0 ]]; then
        fail "--dpkg needs root"
    elif dpkg -s "$package" >/dev/null 2>&1; then
        echo "note: $package is already installed: dpkg -i skipped"
    else
        # another dpkg or apt run may hold the lock for a while
        for ((i = 0; i < 60; i++)); do
            dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 && { installed_by_us=1; break; }
            grep -q 'lock' "$tmp/dpkg.log" || break
            sleep 5
        done
        if ((installed_by_us)); then
            pass "dpkg -i"
            mkdir -p "$tmp/run_deb"
            (
                cd "$tmp/run_deb" && cp "/usr/share/$package/examples/example.SNPloc" . &&
                    [[ $(command -v snp_grouping) = /usr/bin/snp_grouping ]] &&
                    printf 'example\n2\n' | timeout 300 snp_grouping >console.txt 2>&1 &&
                    grep -q 'Final grouping' example.SNPchi
            ) && pass "snp_grouping from the PATH after dpkg -i" || fail "snp_grouping from the PATH after dpkg -i"
            dpkg -r "$package" >/dev/null 2>&1 && installed_by_us=0 && pass "dpkg -r" || fail "dpkg -r"
        else
            fail "dpkg -i: $(tail -n 1 "$tmp/dpkg.log")"
        fi
    fi
fi
finish
