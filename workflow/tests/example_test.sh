#!/usr/bin/env bash
# The workflow on the bundled example with `snakemake --cores 2` against run_example.sh: every
# file the workflow writes (its logs and time records aside) must exist in run_example.sh's
# folder with the same bytes. report.html and figures/ depend on which files the folder holds
# (run_example.sh also runs the single-map programs), so they are compared with suite_report's
# page of a folder holding exactly the workflow's files copied from run_example.sh's run.
# Each folder's own name is taken out of the files that print it (snp_map's report, the page).
#
#   [PERMUTATION_BLOCKS=N] workflow/tests/example_test.sh BIN_DIR [PROFILE]
# With PROFILE (a Snakemake profile folder, e.g. the Slurm one) the workflow runs through it
# instead of --cores 2. Exit 77 (skipped) when snakemake is not installed.
set -uo pipefail
bin=$(cd "${1:?usage: example_test.sh BIN_DIR [PROFILE]}" && pwd)
profile=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v snakemake >/dev/null 2>&1 || { echo "snakemake is not installed (tools/ensure_packages.sh --workflow): skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/workflow_example.XXXXXX")
[[ -n ${KEEP_WORKFLOW_TEST:-} ]] || trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAILED: $*"; exit 1; }

# ---- the workflow, on a copy of the bundled config that points at this build ----
sed -e "s|\.\./examples/|$root/examples/|" -e "s|^results: .*|results: $work/workflow|" \
    "$root/workflow/config.yaml" >"$work/config.yaml"
echo "programs: $bin" >>"$work/config.yaml"
# PERMUTATION_BLOCKS=N: qtl_genome's permutations as N jobs and a merge (needs a qtl_genome with
# --permutation-block and --merge-blocks); the thresholds must still equal run_example.sh's
sed -i "s/permutation_blocks: 1 /permutation_blocks: ${PERMUTATION_BLOCKS:-1} /" "$work/config.yaml"
# a config with a misspelt key, or naming a file that does not exist, stops before any job
sed 's/^    groups:/    grups:/' "$work/config.yaml" >"$work/misspelt.yaml"
sed 's|example.qua|missing.qua|' "$work/config.yaml" >"$work/missing.yaml"
for bad in "misspelt:'grups' was unexpected" "missing:traits: no file $root/examples/missing.qua"; do
    name=${bad%%:*} message=${bad#*:}
    if snakemake -s "$root/workflow/Snakefile" --configfile "$work/$name.yaml" --directory "$work" --cores 2 \
        >"$work/$name.txt" 2>&1; then
        fail "the workflow ran with the $name config"
    fi
    grep -qF "$message" "$work/$name.txt" || { cat "$work/$name.txt"; fail "no message \"$message\" for the $name config"; }
    [[ ! -e $work/workflow ]] || fail "the $name config started jobs"
done

if [[ -n $profile ]]; then
    run=(snakemake -s "$root/workflow/Snakefile" --configfile "$work/config.yaml" --directory "$work" --profile "$profile")
else
    run=(snakemake -s "$root/workflow/Snakefile" --configfile "$work/config.yaml" --directory "$work" --cores 2)
fi
"${run[@]}" >"$work/snakemake.txt" 2>&1 || { tail -n 40 "$work/snakemake.txt"; fail "the workflow did not run through"; }
wf=$work/workflow/example

# a second run finds nothing to do: every output is complete
"${run[@]}" -n >"$work/again.txt" 2>&1 || fail "the dry run after the run failed"
grep -q "Nothing to be done" "$work/again.txt" || { cat "$work/again.txt"; fail "a second run would run jobs again"; }

# ---- run_example.sh ----
NO_BUILD=1 BUILD_DIR=$(dirname "$bin") OUT_DIR=$work/ref PERMUTATIONS=100 "$root/run_example.sh" >"$work/run_example.txt" 2>&1 ||
    { cat "$work/run_example.txt"; fail "run_example.sh failed"; }
ref=$work/ref

# ---- the same files, byte for byte ----
same() {  # same FILE DIR_A DIR_B: DIR_A/FILE and DIR_B/FILE agree once each folder's name is taken out
    cmp -s <(sed "s|$2|RUN|g" "$2/$1") <(sed "s|$3|RUN|g" "$3/$1")
}
files=$(cd "$wf" && find . -type f ! -path './logs/*' ! -path './benchmarks/*' ! -path './figures/*' ! -name report.html | sort)
for must in example.SNPchi example.mapout example_LG1.map example_LG2.map example_LG1.maploc genome_scan.tsv \
            genome_thresholds.tsv genome_peaks.tsv genome_genome.txt traits.qua; do
    grep -qx "./$must" <<<"$files" || fail "the workflow wrote no $must"
done
[[ -f $wf/report.html ]] || fail "the workflow wrote no report.html"
differ=0
for f in $files; do
    if [[ ! -f $ref/$f ]]; then echo "only in the workflow's results: $f"; differ=1
    elif ! same "$f" "$wf" "$ref"; then echo "differs from run_example.sh's: $f"; differ=1; fi
done
((differ == 0)) || fail "the workflow's files differ from run_example.sh's"

# the page and its figures: suite_report on exactly these files of run_example.sh's run
mkdir -p "$work/page"
for f in $files; do cp "$ref/$f" "$work/page/$f"; done
"$bin/suite_report" "$work/page" >"$work/page.txt" 2>&1 || fail "suite_report failed on run_example.sh's files"
figures=$(cd "$wf" && find figures -type f | sort)
[[ $figures = "$(cd "$work/page" && find figures -type f | sort)" ]] || fail "the figures are not the same set"
for f in report.html $figures; do
    same "$f" "$wf" "$work/page" || fail "$f differs"
done

echo "every file of the workflow ($(wc -w <<<"$files") files, report.html and $(ls "$wf/figures" | wc -l) figures) equals run_example.sh's"
