#!/bin/sh
# Corvanta Reels for a Synchronet node, I/O method Socket
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$SBBSNNUM.log
export CORVREEL_TELNET=off             # Synchronet took telnet out of the socket
export CORVREEL_CALLER_CHARSET=cp437   # Synchronet translates for UTF-8 callers
export CORVREEL_MUSIC=auto
exec /usr/games/corvreel --dropfile "$SBBSNODE/DOOR32.SYS"
