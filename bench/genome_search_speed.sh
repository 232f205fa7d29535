#!/bin/sh
# Times the multiple-QTL search of 27 traits on a family's maps: by default the real family's
# 12 groups in DIR (STEM_LG1..12.maploc and STEM.qua, STEM default b2721).
#   bench/genome_search_speed.sh DIR [STEM]    environment: BUILD (build), TRAITS (27),
#                                               PENALTY (4), THREADS (2)
set -e
BUILD=${BUILD:-build}
DIR=${1:?usage: bench/genome_search_speed.sh DIR [STEM]}
STEM=${2:-b2721}
MAPLOCS=""
for k in 1 2 3 4 5 6 7 8 9 10 11 12; do MAPLOCS="$MAPLOCS $DIR/${STEM}_LG$k.maploc"; done
OMP_NUM_THREADS=${THREADS:-2} "$BUILD/bin/genome_search_speed" "${TRAITS:-27}" "${PENALTY:-4}" "$DIR/$STEM.qua" $MAPLOCS
