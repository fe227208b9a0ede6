# Bash completion for tavex. The tool answers itself what fits the word being typed
# (commands, options, files, and object paths inside the document named on the line), so
# this follows whatever commands the installed tool has.
_tavex() {
  local tool=${COMP_WORDS[0]}
  [[ $tool == "~/"* ]] && tool=$HOME/${tool#"~/"}
  local IFS=$'\n'
  local -a reply
  reply=($("$tool" __complete "$((COMP_CWORD - 1))" "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null)) ||
    return 0
  COMPREPLY=()
  case ${reply[0]} in
    words) COMPREPLY=("${reply[@]:1}") ;;
    partial)
      COMPREPLY=("${reply[@]:1}")
      compopt -o nospace 2>/dev/null
      ;;
    files)
      local cur=${COMP_WORDS[COMP_CWORD]}
      if declare -F _filedir >/dev/null; then
        _filedir
      else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
  esac
  return 0
}
complete -F _tavex tavex
