#!/bin/sh
# Corvanta Reels for an ENiGMA½ node: $1 is the drop file, $2 the node number
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_COM1=stdio             # the caller is on standard I/O
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$2.log
export CORVREEL_CALLER_CHARSET=utf8    # with encoding: utf8 in the door's entry below
export CORVREEL_MUSIC=auto
exec /usr/games/corvreel --dropfile "$1"
