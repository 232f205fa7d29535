#!/bin/sh
# Map lengths against the crossovers made: simulates a family (200 individuals, 2% missing) with
# the given share of quadrivalent meioses and scoring errors, maps every chromosome with
# snp_map --one-group, and prints per chromosome the realized length (100 cM x crossovers per
# transmitted chromatid, from the simulator's truth), the printed length and the length with the
# pairing fixed (from STEM_chrK.mapout), and their ratios. Run from the repository root after
# building simulate_cross and snp_map into BUILD (default build).
#   bench/map_lengths.sh [Q [MARKERS [ERRORS [CHROMOSOMES]]]]
#   defaults: Q 0.3, 100 markers over 100 cM, errors 0.01, 6 chromosomes;
#   environment: BUILD, SEED (7), THREADS (1)
set -e
BUILD=${BUILD:-build}
ROOT=$(pwd)
Q=${1:-0.3}; MARKERS=${2:-100}; ERRORS=${3:-0.01}; CHROMOSOMES=${4:-6}
DIR=$(mktemp -d)
"$BUILD/bin/simulate_cross" --out "$DIR/s" --seed "${SEED:-7}" --individuals 200 --chromosomes "$CHROMOSOMES" \
  --markers "$MARKERS" --length 100 --missing 0.02 --errors "$ERRORS" --quadrivalents "$Q" > /dev/null
echo "quadrivalents $Q, $MARKERS markers over 100 cM, errors $ERRORS"
echo "chrom realized printed fixed printed/realized fixed/realized"
k=1
while [ "$k" -le "$CHROMOSOMES" ]; do
  (cd "$DIR" && OMP_NUM_THREADS=${THREADS:-1} "$ROOT/$BUILD/bin/snp_map" --one-group s_chr$k > /dev/null)
  realized=$(awk -F'\t' -v c="$k" '$1 == c && $2 == "both" { print $6 }' "$DIR/s_truth_lengths.tsv")
  printed=$(awk '/^  length/ { print $2; exit }' "$DIR/s_chr$k.mapout")
  fixed=$(sed -n 's/.*pairing fixed: \([0-9.]*\) cM.*/\1/p' "$DIR/s_chr$k.mapout" | head -1)
  awk -v k="$k" -v r="$realized" -v p="$printed" -v f="$fixed" \
    'BEGIN { printf "%d %.2f %.2f %.2f %.3f %.3f\n", k, r, p, f, p / r, f / r }'
  k=$((k + 1))
done
rm -rf "$DIR"
