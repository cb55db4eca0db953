#!/bin/sh
# Strips a program as Debian's dh_strip does: symbols and the compiler's .comment and .note
# sections, which a stripped program does not need (lintian's binary-has-unneeded-section).
exec strip --remove-section=.comment --remove-section=.note "$@"
