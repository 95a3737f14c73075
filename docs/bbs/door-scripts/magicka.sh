#!/bin/sh
# Corvanta Reels for a Magicka node with stdio = true: $1 is the node number
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_COM1=stdio              # door.sys names COM1: the caller is on standard I/O
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$1.log
export CORVREEL_CALLER_CHARSET=cp437    # Magicka converts by the entry's codepage
export CORVREEL_MUSIC=auto
exec /usr/games/corvreel --dropfile "/srv/magicka/node$1/door.sys"
