#!/usr/bin/env bash
# make_fixture.sh DIR
#
# The repositories that every fuzz input starts from, made once with the git
# command line into DIR (a fresh folder under the system's temp dir, never in
# the clone: repository discovery climbs to parent folders):
#
#   DIR/home/             HOME, with the identity that commits need
#   DIR/work/origin.git   a bare remote with main and feature
#   DIR/work/project/     its clone: two branches, a tag, and changes in
#                         every state (staged, unstaged, untracked, deleted)
set -euo pipefail

dir="$1"
export HOME="$dir/home"
export GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME"
git config --global user.name "Fuzz Author"
git config --global user.email "fuzz@example.invalid"
git config --global init.defaultBranch main
git config --global protocol.file.allow always

# No sample hooks: fewer files to copy for every input.
git init -q --template= --bare "$dir/work/origin.git"
project="$dir/work/project"
git init -q --template= "$project"
cd "$project"
printf 'one\ntwo\nthree\n' >a.txt
mkdir -p dir
printf 'inner\n' >dir/b.txt
printf 'gone soon\n' >d.txt
git add -A
git commit -q -m "first"
git tag v1
git checkout -q -b feature
printf 'one\nTWO\nthree\n' >a.txt
git commit -q -am "feature change"
git checkout -q main
printf 'inner\nmore\n' >dir/b.txt
git commit -q -am "second"
git remote add origin "$dir/work/origin.git"
git push -q origin main feature
git branch -q --set-upstream-to=origin/main

printf 'one\ntwo\nthree\nfour\n' >a.txt    # unstaged
printf 'new\n' >c.txt
git add c.txt                               # staged, new
printf 'inner\nmore\nstaged\n' >dir/b.txt
git add dir/b.txt                           # staged, changed
rm d.txt                                    # deleted, unstaged
printf 'untracked\n' >u.txt                 # untracked
