#!/bin/sh
# Corvanta Reels for a Mystic node: $1 is the node's temporary directory, $2 the node number
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$2.log
export CORVREEL_CALLER_CHARSET=auto
export CORVREEL_MUSIC=auto
exec /usr/games/corvreel --dropfile "$1/DOOR32.SYS"
