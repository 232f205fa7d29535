#!/usr/bin/env bash
# Builds the suite if needed and runs the whole pipeline on the example family of examples/,
# in the order a user would, with scripted console answers. Every output (and each program's
# console text, <program>.console.txt) lands in out/; a short summary ends the run.
#
# Environment (all optional): BUILD_DIR (default build), OUT_DIR (default out),
# NO_BUILD=1 to use the programs as they are, PERMUTATIONS (default 100 per trait).
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)
build=${BUILD_DIR:-build}
out=${OUT_DIR:-out}
permutations=${PERMUTATIONS:-100}
bin="$root/$build/bin"
[[ $build = /* ]] && bin="$build/bin"

# ---- build ----
if [[ ${NO_BUILD:-0} != 1 ]]; then
    tools/ensure_packages.sh || exit 1
    echo "Building the suite in $build/ ..."
    # Every program (the README's next steps use them all); the tests and benchmarks are built
    # by run_tests.sh.
    programs="snp_pairwise snp_grouping snp_distance dosage_grouping dosage_segregation qtl_prepare"
    programs+=" qtl_interval qtl_permutation qtl_models qtl_allele_pair snp_map"
    programs+=" dosage_import qtl_genome suite_report simulate_cross"
    if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release && \
           cmake --build "$build" -j "$(nproc)" --target $programs; } >/tmp/run_example_build.$$.log 2>&1; then
        echo "  the build failed (log: /tmp/run_example_build.$$.log); running the programs that exist"
    else
        rm -f /tmp/run_example_build.$$.log
    fi
fi

# ---- inputs ----
# The programs take short file-name stems (12 characters for most of them, and the model
# programs read "<map stem>_<trait stem>.qmm"), so the QTL half of the pipeline works on copies
# named chr1.* and traits.qua. dosage_grouping and dosage_segregation both write <stem>.out, so
# the latter reads a copy named example_seg.loc.
rm -rf "$out"
mkdir -p "$out"
cp examples/example.SNPloc examples/example.loc "$out"/
cp examples/example.loc "$out"/example_seg.loc
cp examples/example.qua "$out"/traits.qua
trait_count=$(head -n 1 examples/example.qua | tr -d '\r ')

failed=0
declare -A status

# run_step <label> <program> <console answers> [arguments...]: runs the program in $out with the
# answers on standard input ('' for a program driven by options), its console text going to
# $out/<label>.console.txt.
run_step() {
    local label=$1 program=$2 answers=$3
    shift 3
    if [[ ! -x $bin/$program ]]; then
        printf '  %-22s not built yet: skipped\n' "$label"
        status[$label]=skipped
        return 1
    fi
    local start end rc
    start=$(date +%s.%N)
    (cd "$out" && printf '%s' "$answers" | timeout 600 "$bin/$program" "$@" >"$label.console.txt" 2>&1)
    rc=$?
    end=$(date +%s.%N)
    if [[ $rc -eq 0 ]]; then
        printf '  %-22s done in %5.1f s\n' "$label" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
        status[$label]=ok
        return 0
    fi
    printf '  %-22s FAILED (exit %d): see %s/%s.console.txt\n' "$label" "$rc" "$out" "$label"
    status[$label]=failed
    failed=1
    return 1
}

echo "Running the pipeline on examples/ into $out/ ..."
# stem; full output? no; exclude duplicate markers? yes
run_step snp_pairwise snp_pairwise $'example\nn\ny\n'
# stem; number of groups: the two simulated chromosomes
run_step snp_grouping snp_grouping $'example\n2\n'
# phased maps of snp_grouping's groups (options, not a dialogue)
run_step snp_map snp_map '' example

# The QTL half runs on snp_map's map of chromosome 1: the group that holds most of its markers
# (the simulator names them c1_...), copied to chr1.map and chr1.SNPloc.
chr1_map=""
if [[ ${status[snp_map]:-} = ok ]]; then
    most=0
    for map in "$out"/example_LG*.map; do
        [[ -f $map ]] || continue
        n=$(tr -d '\r' <"$map" | awk 'NR > 1 && substr($0, 1, 3) == "c1_"' | wc -l)
        if ((n > most)); then most=$n; chr1_map=$(basename "$map" .map); fi
    done
fi
if [[ -n $chr1_map ]]; then
    cp "$out/$chr1_map.map" "$out"/chr1.map
    cp "$out/$chr1_map.SNPloc" "$out"/chr1.SNPloc
else
    echo "  (snp_map made no map of chromosome 1: the QTL steps use the simulated map)"
    cp examples/example_chr1.SNPloc "$out"/chr1.SNPloc
    cp examples/example_chr1.map "$out"/chr1.map
fi

# The simulated QTL sits on P1's homologue 2 and P2's homologue 7; snp_map numbers each parent's
# homologues its own way, so find the numbers of those two in chr1.map: the renumbering of each
# parent's homologues that agrees with the simulated phases at the most markers.
read -r qtl_h1 qtl_h2 < <(tr -d '\r' <"$out"/chr1.map | awk -v truth=examples/example_truth_markers.tsv '
    BEGIN { while ((getline line < truth) > 0) { split(line, f, "\t"); p1[f[1]] = f[8]; p2[f[1]] = f[9] } }
    NR == 1 { next }
    { m = substr($0, 1, 20); gsub(/ /, "", m); if (!(m in p1)) next
      n++; o1[n] = substr($0, 36, 4); o2[n] = substr($0, 41, 4); t1[n] = p1[m]; t2[n] = p2[m] }
    # ours(h): the homologue of ours that is the simulated homologue `want`, best over the 24 renumberings
    function ours(o, t, want,   a, b, c, d, k, hits, best, found, p) {
        best = -1
        for (a = 1; a <= 4; a++) for (b = 1; b <= 4; b++) for (c = 1; c <= 4; c++) for (d = 1; d <= 4; d++) {
            if (a == b || a == c || a == d || b == c || b == d || c == d) continue
            p[1] = a; p[2] = b; p[3] = c; p[4] = d; hits = 0
            for (k = 1; k <= n; k++)
                if (substr(o[k], a, 1) == substr(t[k], 1, 1) && substr(o[k], b, 1) == substr(t[k], 2, 1) &&
                    substr(o[k], c, 1) == substr(t[k], 3, 1) && substr(o[k], d, 1) == substr(t[k], 4, 1)) hits++
            if (hits > best) { best = hits; found = p[want] }
        }
        return found
    }
    END { if (n == 0) print 2, 7; else print ours(o1, t1, 2), 4 + ours(o2, t2, 3) }')
run_step snp_distance snp_distance $'example\n'
run_step dosage_grouping dosage_grouping $'example\n'
run_step dosage_segregation dosage_segregation $'example_seg\n'
# map and scores of chromosome 1, traits
run_step qtl_prepare qtl_prepare $'chr1\ntraits\n'
run_step qtl_interval qtl_interval $'chr1\ntraits\n'
for ((t = 1; t <= trait_count; t++)); do
    # trait, number of permutations, seed
    run_step "qtl_permutation_T$t" qtl_permutation "chr1"$'\n'"traits"$'\n'"$t"$'\n'"$permutations"$'\n'"$((1000 + t))"$'\n'
done
# every trait in turn, answering y to "another trait?" until the last
answers=$'chr1_traits\n'
for ((t = 1; t <= trait_count; t++)); do
    answers+="$t"$'\n'
    if ((t < trait_count)); then answers+=$'y\n'; else answers+=$'n\n'; fi
done
run_step qtl_models qtl_models "$answers"
# trait 1 with the homologues that carry the simulated QTL (2 and 7 in the simulation's numbering)
run_step qtl_allele_pair qtl_allele_pair "chr1_traits"$'\n'"1"$'\n'"$qtl_h1"$'\n'"$qtl_h2"$'\n'

# ---- the whole genome ----
# every linkage group's map prepared for the QTL programs, then the genome scan of every trait
# over all of them, with genome-wide permutation thresholds
genome_maps=()
for map in "$out"/example_LG*.map; do
    [[ -f $map ]] || continue
    group=$(basename "$map" .map)
    run_step "qtl_prepare_$group" qtl_prepare "$group"$'\n'traits$'\n' && genome_maps+=("$group.maploc")
done
if ((${#genome_maps[@]})); then
    run_step qtl_genome qtl_genome '' --permutations "$permutations" --seed 7 --out genome traits.qua "${genome_maps[@]}"
fi

# ---- summary ----
trim() { sed -e 's/^ *//' -e 's/ *$//'; }

echo
echo "Summary (outputs in $out/)"
truth=$(awk -F'\t' 'NR == 2 { sub(":", " and ", $7)
                                printf "%s on chromosome %s at %s cM, homologues %s", $3, $4, $5, $7 }' \
    examples/example_truth_qtl.tsv)
echo "  simulated QTL: $truth"

if [[ ${status[snp_grouping]:-} = ok ]]; then
    # markers of each simulated chromosome (name prefix cK_) per linkage group found
    awk '/Final grouping/ { on = 1; next }
         on && NF >= 3 { split($2, p, "_"); n[p[1] " in group " $3]++ }
         END { for (k in n) printf "%s %d\n", k, n[k] }' "$out/example.SNPchi" | sort |
        awk '{ printf "  snp_grouping: %d markers of chromosome %s in group %s\n", $5, substr($1, 2), $4 }'
fi

if [[ ${status[snp_map]:-} = ok ]]; then
    # each map: length, and the rank correlation of its positions with the simulated positions
    for map in "$out"/example_LG*.map; do
        [[ -f $map ]] || continue
        tr -d '\r' <"$map" | awk -v name="$(basename "$map")" -v truth=examples/example_truth_markers.tsv '
            BEGIN { while ((getline line < truth) > 0) { split(line, f, "\t"); chrom[f[1]] = f[3]; pos[f[1]] = f[5] } }
            NR == 1 { next }
            { n++; m = substr($0, 1, 20); gsub(/ /, "", m); x[n] = substr($0, 28, 6) + 0; y[n] = pos[m]; c[chrom[m]]++ }
            function rank(v, r,   i, j, k, t) {
                for (i = 1; i <= n; i++) { k = 0; t = 0
                    for (j = 1; j <= n; j++) { if (v[j] < v[i]) k++; else if (v[j] == v[i]) t++ }
                    r[i] = k + (t + 1) / 2 }
            }
            END {
                rank(x, rx); rank(y, ry); mx = (n + 1) / 2
                for (i = 1; i <= n; i++) { sxy += (rx[i] - mx) * (ry[i] - mx); sxx += (rx[i] - mx) ^ 2; syy += (ry[i] - mx) ^ 2 }
                rho = sxy / sqrt(sxx * syy); if (rho < 0) rho = -rho
                best = ""; for (k in c) if (best == "" || c[k] > c[best]) best = k
                printf "  snp_map: %s, %d markers (chromosome %s), %.2f cM, rank correlation with the simulated order %.3f\n",
                       name, n, best, x[n], rho }'
    done
fi

results="$out/chr1_traitsLodprof.out"
for ((t = 1; t <= trait_count; t++)); do
    line="  trait $t:"
    if [[ ${status[qtl_interval]:-} = ok && -f $results ]]; then
        # the best-fit table follows its column header ("  Id ..."), one record per trait;
        # columns: name 7-26, position 29-33, %var 99-105, LOD 112-118
        record=$(awk -v t="$t" 'substr($0, 1, 4) == "  Id" { on = 1; next }
                                on && substr($0, 1, 4) + 0 == t { print; exit }' "$results" | tr -d '\r')
        name=$(echo "${record:6:20}" | trim)
        pos=$(echo "${record:28:5}" | trim)
        var=$(echo "${record:98:7}" | trim)
        lod=$(echo "${record:111:7}" | trim)
        line+=" $name best position $pos cM, LOD $lod ($var% of the variance)"
        if [[ -n $chr1_map && -n $pos ]]; then
            # the same point on the simulated chromosome: between the true positions of the two
            # markers that flank it on snp_map's map, in proportion
            true_pos=$(tr -d '\r' <"$out"/chr1.map | awk -v at="$pos" -v truth=examples/example_truth_markers.tsv '
                BEGIN { while ((getline line < truth) > 0) { split(line, f, "\t"); tp[f[1]] = f[5] } }
                NR == 1 { next }
                { m = substr($0, 1, 20); gsub(/ /, "", m); if (!(m in tp)) next
                  n++; x[n] = substr($0, 28, 6) + 0; y[n] = tp[m] }
                END { if (n == 0) exit
                      if (at <= x[1]) { printf "%.1f", y[1]; exit }
                      for (k = 2; k <= n; k++) if (at <= x[k]) {
                          w = x[k] > x[k - 1] ? (at - x[k - 1]) / (x[k] - x[k - 1]) : 0
                          printf "%.1f", y[k - 1] + w * (y[k] - y[k - 1]); exit }
                      printf "%.1f", y[n] }')
            if [[ -n $true_pos ]]; then
                line+=" = $true_pos cM on the simulated chromosome"
                # how far from the simulated QTL of this trait, when it has one on chromosome 1
                off=$(awk -F'\t' -v t="$t" -v at="$true_pos" 'NR > 1 && $2 == t && $4 == 1 {
                          d = at - $5; if (d < 0) d = -d; printf "%.1f", d; exit }' examples/example_truth_qtl.tsv)
                [[ -n $off ]] && line+=" ($off cM from the simulated QTL)"
            fi
        fi
    else
        line+=" no interval-mapping result"
    fi
    perm="$out/qtl_permutation_T$t.console.txt"
    if [[ ${status[qtl_permutation_T$t]:-} = ok ]]; then
        # the maxima follow the line "lod"; the 95% threshold is the 95th percentile of them
        threshold=$(awk '$1 == "lod" { on = 1; next } on && NF == 1 { print $1 }' "$perm" | sort -g |
            awk '{ v[NR] = $1 } END { if (NR == 0) { print "n/a"; exit }
                                      k = int(0.95 * NR); if (k < 0.95 * NR) k++; print v[k] }')
        line+="; 95% permutation threshold $threshold ($permutations permutations)"
    else
        line+="; no permutation threshold"
    fi
    echo "$line"
done

models="$out/chr1_traitsqmm.out"
if [[ ${status[qtl_models]:-} = ok && -f $models ]]; then
    # the first row under "Model     Adj R^2   SIC" of each trait's display list
    tr -d '\r' <"$models" | awk '/For display/ { name = substr($0, 15); gsub(/ +$/, "", name) }
        /Model     Adj R\^2   SIC/ { getline; printf "  best simple model for %s: %s (adjusted R2 %s%%, SIC %s)\n",
                                       name, substr($0, 1, 8), $(NF - 1), $NF }' | sed 's/ \{2,\}(/ (/'
fi
pair="$out/chr1_traitsqmm_add.out"
if [[ ${status[qtl_allele_pair]:-} = ok && -f $pair ]]; then
    tr -d '\r' <"$pair" | awk '/Model     Adj R\^2   SIC/ { getline
        printf "  allele-pair model of trait 1: %s (adjusted R2 %s%%, SIC %s)\n", substr($0, 1, 8), $(NF - 1), $NF }' |
        sed 's/ \{2,\}(/ (/'
fi

skipped=0
for k in "${!status[@]}"; do [[ ${status[$k]} = skipped ]] && skipped=$((skipped + 1)); done
((skipped > 0)) && echo "  ($skipped step(s) skipped because their program is not built yet)"

# ---- report ----
# figures (out/figures/*.svg) and one page gathering them with the numbers above
if [[ ${NO_BUILD:-0} != 1 ]]; then
    cmake --build "$build" -j "$(nproc)" --target suite_report >/tmp/run_example_build.$$.log 2>&1 &&
        rm -f /tmp/run_example_build.$$.log
fi
if [[ ! -x $bin/suite_report ]]; then
    echo "  (no report: suite_report is not built yet)"
elif (cd "$out" && "$bin/suite_report" . >suite_report.console.txt 2>&1); then
    page="$out/report.html"
    [[ $page = /* ]] || page="$root/$page"
    echo
    echo "Report: $page"
else
    echo "  suite_report FAILED: see $out/suite_report.console.txt"
    failed=1
fi
exit $failed
