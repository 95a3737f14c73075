#!/bin/sh
# Corvanta Reels for a Magicka node with stdio = false: $1 is the node, $2 the socket
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$1.log
export CORVREEL_CALLER_CHARSET=auto     # nothing translates: the door asks the terminal
export CORVREEL_MUSIC=auto
exec /usr/games/corvreel --dropfile "/srv/magicka/node$1/door32.sys"
