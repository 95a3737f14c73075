#!/bin/sh
# Corvanta Reels for a Synchronet node, I/O method Standard
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_COM1=stdio             # the caller is on standard I/O, even before the drop file is read
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$SBBSNNUM.log
export CORVREEL_CALLER_CHARSET=cp437   # Synchronet translates for UTF-8 callers
export CORVREEL_MUSIC=auto             # music for terminals that answer as CTerm (SyncTERM)
exec /usr/games/corvreel --dropfile "$SBBSNODE/DOOR32.SYS"
