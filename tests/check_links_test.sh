#!/usr/bin/env bash
# The link check on a fixture whose broken links are known: it must name exactly those (a missing
# page, a missing heading, a missing page from a page in docs/) and exit 1, ignoring web links and
# links inside code.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$("$here/../tools/check_links.sh" "$here/fixtures/links")
status=$?
expected='README.md:7: docs/missing.md: no such file
README.md:7: docs/page.md#no-such-heading: no heading with the anchor #no-such-heading
docs/page.md:5: ../none.md: no such file
check_links: 3 broken link(s) of 8'
if [[ $status -ne 1 || $output != "$expected" ]]; then
    echo "exit status $status (expected 1); output:"
    echo "$output"
    echo "expected:"
    echo "$expected"
    exit 1
fi
echo "ok"
