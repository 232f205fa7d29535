#!/bin/sh
# Times the genome-wide permutation test on 12 linkage groups x 400 markers x 250 individuals.
# With a folder argument it uses the files there (STEM.qua and STEM_chr1..12.maploc, STEM
# given as the second argument, default "large"); without one it makes such a family with the
# simulator and qtl_prepare. Run from the repository root after building simulate_cross,
# qtl_prepare and genome_speed into BUILD (default build).
#   bench/genome_speed.sh [DIR [STEM]]    environment: BUILD, PERMUTATIONS (1000), THREADS (2),
#                                         TRAIT (1; 0 = every trait of STEM.qua permuted together)
set -e
BUILD=${BUILD:-build}
ROOT=$(pwd)
if [ -n "$1" ]; then
  DIR=$1
  STEM=${2:-large}
else
  DIR=$(mktemp -d)
  STEM=g
  "$BUILD/bin/simulate_cross" --out "$DIR/$STEM" --seed 12 --individuals 250 --chromosomes 12 --markers 400 \
    --length 110 --missing 0.02 --qtl-chrom 5 --qtl-pos 60 > /dev/null
  for k in 1 2 3 4 5 6 7 8 9 10 11 12; do
    (cd "$DIR" && printf '%s_chr%s\n%s\n' "$STEM" "$k" "$STEM" | "$ROOT/$BUILD/bin/qtl_prepare" > /dev/null)
  done
fi
MAPLOCS=""
for k in 1 2 3 4 5 6 7 8 9 10 11 12; do MAPLOCS="$MAPLOCS $DIR/${STEM}_chr$k.maploc"; done
OMP_NUM_THREADS=${THREADS:-2} "$BUILD/bin/genome_speed" "${PERMUTATIONS:-1000}" "${TRAIT:-1}" "$DIR/$STEM.qua" $MAPLOCS
if [ -z "$1" ]; then rm -rf "$DIR"; fi
