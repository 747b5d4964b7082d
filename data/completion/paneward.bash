# bash completion for paneward                               -*- shell-script -*-
#
# Completes the options, and after -c the command line: its first word from
# the command names, the word after `set` from the setting names, after the
# hook commands from the hook names and after the keymap commands from the
# keymap names. The settings come from the manager running on the display
# when one answers (`paneward -c set`); everything else, and the settings
# when no manager answers, comes from the tables built into the program
# (`paneward --names KIND`).

# The names of one kind, one a line: commands, settings, hooks or keymaps.
_paneward_names() {
    local kind=$1 program=${_paneward_program:-paneward}
    if [[ $kind == settings ]]; then
        local reply
        if reply=$("$program" "${_paneward_display[@]}" -c set 2>/dev/null) && [[ -n $reply ]]; then
            printf '%s\n' "$reply" | sed -n 's/^\([a-z_]*\):.*/\1/p'
            return
        fi
    fi
    "$program" --names "$kind" 2>/dev/null
}

_paneward() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local _paneward_program=${COMP_WORDS[0]}
    local -a _paneward_display=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -d | --display) _paneward_display=(-d "${COMP_WORDS[i + 1]}") ;;
        esac
    done
    COMPREPLY=()

    case $prev in
    -d | --display | -s | --screen)
        return
        ;;
    -f | --file)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    -c | --command)
        # The command line is one word; a quote that opens it is kept.
        local quote= line=$cur
        if [[ $line == [\'\"]* ]]; then
            quote=${line:0:1}
            line=${line:1}
        fi
        local first=${line%% *} kind=commands
        if [[ $line == *' '* ]]; then
            case $first in
            set) kind=settings ;;
            addhook | remhook | listhook) kind=hooks ;;
            definekey | undefinekey | delkmap | readkey | help | describekey) kind=keymaps ;;
            *) return ;;
            esac
            local rest=${line#* }
            [[ $rest == *' '* ]] && return
            local name
            while IFS= read -r name; do
                [[ $name == "$rest"* ]] && COMPREPLY+=("$quote$first $name")
            done < <(_paneward_names "$kind")
        else
            COMPREPLY=($(compgen -P "$quote" -W "$(_paneward_names commands)" -- "$line"))
        fi
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -v --version -d --display -s --screen
            -c --command -i --interactive -f --file -e --events --json' -- "$cur"))
    fi
}

complete -F _paneward paneward
