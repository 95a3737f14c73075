#!/bin/sh
# Corvanta Reels for a Talisman node: $1 is the node number
exec 2>>/srv/bbs/doors/reels/door-errors.log   # never to the caller
NODES=/srv/talisman/temp            # each node's directory below it, such as node1
cd /srv/bbs/doors/reels || exit 1
export CORVREEL_CONSOLE=/srv/bbs/doors/reels/node$1.log
export CORVREEL_CALLER_CHARSET=auto
export CORVREEL_MUSIC=auto
# The drop file Talisman writes for the node (which one, and where, is unconfirmed): DOOR32.SYS
# carries the link itself; DOOR.SYS needs the port it names set to stdio.
for drop in "$NODES/node$1/door32.sys" "$NODES/node$1/DOOR32.SYS"; do
  [ -f "$drop" ] && exec /usr/games/corvreel --dropfile "$drop"
done
export CORVREEL_COM1=stdio CORVREEL_COM2=stdio CORVREEL_COM3=stdio CORVREEL_COM4=stdio
exec /usr/games/corvreel --dropfile "$NODES/node$1/DOOR.SYS"
