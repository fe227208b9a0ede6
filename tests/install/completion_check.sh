# bash completion_check.sh FILE WORD: loads tavex's completion as bash-completion does for
# a command it meets for the first time, then completes `tavex get FILE WORD`. Prints the
# registration, then the candidates, each followed by '|'.
source /usr/share/bash-completion/bash_completion
if declare -F _comp_load >/dev/null; then _comp_load tavex; else __load_completion tavex; fi
complete -p tavex
function=$(complete -p tavex | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
COMP_WORDS=(tavex get "$1" "$2")
COMP_CWORD=3
"$function" tavex "$2" "$1"
printf '%s|' "${COMPREPLY[@]}"
