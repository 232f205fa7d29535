#!/usr/bin/env bash
# Runs the suite's whole road on fixed data sets with one build's programs, and compares two such
# runs file by file: the check that a change of the code leaves every output as it was.
#
#   tools/compare_outputs.sh run BIN_DIR OUT_DIR [SET ...]
#       runs each SET (default: example) with the programs of BIN_DIR into OUT_DIR/SET
#   tools/compare_outputs.sh diff OLD_DIR NEW_DIR
#       compares every file of two such runs byte for byte (console logs left out: they hold
#       timings; each run's folder name taken out of the reports that print it; the pair records
#       of snp_pairwise compared as a set, since their order varies with the threads);
#       lists the files that differ or exist in one run only, exits 1 if any
#
# Sets:
#   example   the bundled example family: run_example.sh (which ends with qtl_prepare of every
#             map, qtl_genome with 100 permutations and suite_report)
#   b2721     the real potato family (DATA_DIR/real): snp_grouping into 12 groups, snp_map,
#             qtl_prepare of every group, qtl_genome with 200 permutations, suite_report
#   large     the simulated family DATA_DIR/sim/large: snp_grouping into 60 groups, snp_map,
#             qtl_prepare of every group, qtl_genome with 100 permutations, suite_report
# DATA_DIR defaults to ../shared/data beside the project (a developer's machine; a user's clone
# has no such folder and needs only the example set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${DATA_DIR:-$root/../shared/data}

usage() { sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

# step DIR LABEL PROGRAM ANSWERS [ARGS...]: runs one program in DIR, console to LABEL.console.txt
step() {
    local dir=$1 label=$2 program=$3 answers=$4
    shift 4
    if ! (cd "$dir" && printf '%s' "$answers" | "$bin/$program" "$@" >"$label.console.txt" 2>&1); then
        echo "  $label failed: see $dir/$label.console.txt" >&2
        return 1
    fi
}

# qtl_steps DIR STEM TRAITS PERMUTATIONS: qtl_prepare of every STEM_LGk map, qtl_genome, suite_report
qtl_steps() {
    local dir=$1 stem=$2 traits=$3 permutations=$4 maps=() map group
    for map in "$dir/${stem}"_LG*.map; do
        [[ -f $map ]] || continue
        group=$(basename "$map" .map)
        step "$dir" "qtl_prepare_$group" qtl_prepare "$group"$'\n'"$traits"$'\n'
        maps+=("$group.maploc")
    done
    step "$dir" qtl_genome qtl_genome '' --permutations "$permutations" --seed 7 --out genome "$traits.qua" "${maps[@]}"
    step "$dir" suite_report suite_report '' .
}

run_set() {
    local set=$1 dir=$2
    rm -rf "$dir"
    mkdir -p "$dir"
    case $set in
    example)
        # run_example.sh itself ends with qtl_prepare of every map, qtl_genome and suite_report
        NO_BUILD=1 BUILD_DIR=$(dirname "$bin") OUT_DIR=$dir PERMUTATIONS=100 "$root/run_example.sh" >"$dir.run_example.txt" 2>&1 || true
        ;;
    b2721)
        cp "$data/real/b2721.SNPloc" "$data/real/b2721.qua" "$dir"/
        step "$dir" snp_grouping snp_grouping $'b2721\n12\n'
        step "$dir" snp_map snp_map '' b2721
        qtl_steps "$dir" b2721 b2721 200
        ;;
    large)
        cp "$data/sim/large/large.SNPloc" "$data/sim/large/large.qua" "$dir"/
        step "$dir" snp_grouping snp_grouping $'large\n60\n'
        step "$dir" snp_map snp_map '' large
        qtl_steps "$dir" large large 100
        ;;
    *) echo "unknown set: $set" >&2; exit 2 ;;
    esac
}

case ${1:-} in
run)
    [[ $# -ge 3 ]] || usage
    bin=$(cd "$2" && pwd)
    out=$3
    shift 3
    sets=("$@")
    ((${#sets[@]})) || sets=(example)
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    for set in "${sets[@]}"; do
        start=$(date +%s)
        run_set "$set" "$out/$set"
        echo "$set: $(($(date +%s) - start)) s"
    done
    ;;
diff)
    [[ $# -eq 3 ]] || usage
    old=$(cd "$2" && pwd) new=$(cd "$3" && pwd) differ=0
    # same_file FILE: the two runs' copies agree once each run's own folder name, which reports
    # print, is taken out
    same_file() {
        cmp -s <(sed "s|$old|RUN|g" "$old/$1") <(sed "s|$new|RUN|g" "$new/$1")
    }
    # snp_pairwise's threads take pairs as they come and write their records into files of their
    # own (STEM001.SNPout, ...), merged into STEM.SNPout: which thread's file holds a record and
    # the merged order vary from run to run, the set of merged records does not.
    pair_records() { find "$1" -name '*.SNPout' ! -name '*[0-9][0-9][0-9].SNPout' -exec cat {} + | tr -d '\r' | sort; }
    if ! cmp -s <(pair_records "$old") <(pair_records "$new"); then
        echo "differs: the records of the STEM.SNPout files"; differ=1
    fi
    while IFS= read -r file; do
        if [[ ! -f $new/$file ]]; then
            [[ $file = *.SNPout ]] && continue
            echo "only in $old: $file"; differ=1
        elif [[ $file != *.SNPout ]] && ! same_file "$file"; then
            echo "differs: $file"; differ=1
        fi
    done < <(cd "$old" && find . -type f ! -name '*.console.txt' ! -name '*.run_example.txt' | sort)
    while IFS= read -r file; do
        [[ $file = *.SNPout ]] && continue
        [[ -f $old/$file ]] || { echo "only in $new: $file"; differ=1; }
    done < <(cd "$new" && find . -type f ! -name '*.console.txt' ! -name '*.run_example.txt' | sort)
    ((differ == 0)) && echo "every output file is byte-identical"
    exit $differ
    ;;
*) usage ;;
esac
