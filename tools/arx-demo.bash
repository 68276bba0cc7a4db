# Bash completion of arx-demo's command line: the options (read from the program's own --help,
# so that the list never drifts from it), the names --app and --solver take, and file names of
# the right kind for the options that take a file. Load it with: source tools/arx-demo.bash

# Completes the files whose names end in one of the extensions (any case), and directories.
_arx_demo_files() {
    local cur=$1
    shift
    local ext
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    for ext in "$@"; do
        COMPREPLY+=($(compgen -f -X "!*.@(${ext}|${ext^^})" -- "$cur"))
    done
}

_arx_demo() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    shopt -s extglob  # the @(...) patterns of the file filter; bash-completion turns it on too
    case $prev in
        --app) COMPREPLY=($(compgen -W $'demo\nviewer\nstress\npile' -- "$cur")) ;;
        --solver) COMPREPLY=($(compgen -W $'cold\nwarm' -- "$cur")) ;;
        --model) _arx_demo_files "$cur" 3ds ;;
        --scene | --state) _arx_demo_files "$cur" json ;;
        --trace) _arx_demo_files "$cur" csv ;;
        --screenshot) _arx_demo_files "$cur" png ;;
        --count | --frames | --dt | --seed | --keys | --passes) COMPREPLY=() ;;
        *)
            local options
            options=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            ;;
    esac
}

complete -F _arx_demo arx-demo
