# zand shell integration for fish, found because the integration folder is
# first in XDG_DATA_DIRS: marks prompts (OSC 133 A), commands (C with the
# command line, D with the exit status) and the working folder (OSC 7) for the
# terminal. It never changes what the shell does with commands.

# Programs started by fish do not see the integration folder.
if set -q ZAND_XDG_DATA_DIRS
    set -gx XDG_DATA_DIRS $ZAND_XDG_DATA_DIRS
    set -e ZAND_XDG_DATA_DIRS
else
    set -e XDG_DATA_DIRS
end

# The nonce stays in this shell only: commands it runs never see it.
if set -q ZAND_NONCE
    set -g __zand_nonce $ZAND_NONCE
    set -e ZAND_NONCE
end

if status is-interactive; and not set -q __zand_hooked
    set -g __zand_hooked 1

    function __zand_prompt --on-event fish_prompt
        printf '\e]7;file://%s%s\a\e]133;A;redraw=1\a' $hostname (string escape --style=url -- $PWD)
    end

    function __zand_preexec --on-event fish_preexec
        printf '\e]133;C;nonce=%s;cmdline_url=%s\a' "$__zand_nonce" (string escape --style=url -- $argv[1])
    end

    function __zand_postexec --on-event fish_postexec
        printf '\e]133;D;%s\a' $status
    end
end
