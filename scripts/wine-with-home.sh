#!/usr/bin/env bash
# Runs a Windows program under Wine with the Linux HOME as its HOME:
#
#   scripts/wine-with-home.sh WINE PROGRAM.exe [ARGUMENT...]
#
# Wine keeps HOME out of the Windows environment (it takes the Windows one
# from WINEHOME). The plugin's tests give each host program a HOME of its own,
# where libgit2 reads the global Git configuration and .ssh/known_hosts, as
# it does on Linux.
export WINEHOME="${HOME:-}"
exec "$@"
