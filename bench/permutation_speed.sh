#!/bin/sh
# Makes a family of 250 individuals with 100 markers over 150 cM (a complete trait and, as a
# second run, one with 2% missing values) and times the permutation test on it.
# Run from the repository root after building simulate_cross, qtl_prepare and permutation_speed
# into BUILD (default build).
set -e
BUILD=${BUILD:-build}
DIR=$(mktemp -d)
for missing in 0 0.02; do
  "$BUILD/bin/simulate_cross" --out "$DIR/f" --seed 11 --individuals 250 --chromosomes 1 --markers 100 \
    --length 150 --missing 0.02 --qtl-chrom 1 --qtl-pos 70 --trait-missing $missing > /dev/null
  (cd "$DIR" && printf 'f_chr1\nf\n' | "$OLDPWD/$BUILD/bin/qtl_prepare" > /dev/null)
  echo "trait values missing: $missing"
  "$BUILD/bin/permutation_speed" "$DIR/f_chr1" "$DIR/f" 500 2 "${PLAIN:-20}"
done
rm -rf "$DIR"
