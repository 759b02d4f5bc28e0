#!/bin/sh
# Rebuilds the diff fixtures in this folder from real git output: sh make-fixtures.sh
set -eu
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null LC_ALL=C TZ=UTC
export GIT_AUTHOR_NAME=Fixture GIT_AUTHOR_EMAIL=fixture@example.invalid
export GIT_COMMITTER_NAME=Fixture GIT_COMMITTER_EMAIL=fixture@example.invalid
export GIT_AUTHOR_DATE='2024-01-01T00:00:00Z' GIT_COMMITTER_DATE='2024-01-01T00:00:00Z'
cd "$work"
git init -q -b main repo
cd repo
git config core.autocrlf false

# Line endings, quoting, spaces, binary, rename, copy, mode change, missing final newline.
printf 'one\r\ntwo\r\nthree\r\n' >crlf.txt
printf 'caf\n' >'tést.txt'
printf 'tab\n' >"$(printf 'tab\there')"
printf 'alpha\nbeta\n' >'my file.txt'
printf 'keep\nthis\ncontent\nexactly\n' >'old name.txt'
printf '#!/bin/sh\necho hi\n' >'run me.sh'
printf 'gone\n' >'doomed file.txt'
printf 'last line' >no-newline.txt
seq 1 20 >numbers.txt
printf '1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n' >source.txt
git add -A
git commit -q -m base

printf 'one\r\nTWO\r\nthree\r\n' >crlf.txt
printf 'caf\303\251\n' >'tést.txt'
printf 'tab changed\n' >"$(printf 'tab\there')"
printf 'alpha\nBETA\n' >'my file.txt'
git mv 'old name.txt' 'new name.txt'
chmod +x 'run me.sh'
printf '\000\001\002binary' >'pic one.bin'
git rm -q 'doomed file.txt'
printf 'last line changed' >no-newline.txt
git add -A
git diff --cached -M >"$out/mixed.diff"
git diff --cached -M -- crlf.txt >"$out/crlf.diff"
git commit -q -m 'second'
git show --format='commit %H%nAuthor: %an <%ae>%n%n    %s%n' -M HEAD -- 'my file.txt' >"$out/show-commit.diff"

# A rename with changes and a copy.
sed 's/5/five/' source.txt >copy.txt
git mv numbers.txt counted.txt
sed -i 's/^10$/ten/' counted.txt
git add -A
git diff --cached -M -C --find-copies-harder >"$out/rename-copy.diff"
git commit -q -m third

# A merge whose file changed on both sides, resolved by hand: a combined diff.
git checkout -q -b side
sed -i 's/^2$/two (side)/' source.txt
git commit -q -am side
git checkout -q main
sed -i 's/^2$/two (main)/; s/^9$/nine (main)/' source.txt
git commit -q -am main
git merge -q side >/dev/null 2>&1 || true
printf '1\ntwo (merged)\n3\n4\n5\n6\n7\n8\nnine (main)\n10\nextra\n' >source.txt
git commit -q -am merge
git diff-tree -c -p HEAD >"$out/combined-merge.diff"
git show --cc --format= HEAD >"$out/cc-merge.diff"
