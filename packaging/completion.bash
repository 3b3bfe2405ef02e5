# bash completion for Varnholt's programs, installed once under each program's name.
# The options are those the program's own --help names, so that they never go out of step;
# the values of an option and DIR are completed as files and folders.

_varnholt_options() {
  # varnholt takes --version alone (and would start on --help).
  [ "${1##*/}" = varnholt ] && { echo --version; return; }
  "$1" --help 2>&1 | grep -oE '(^|[][ ,|(])--?[A-Za-z][-A-Za-z]*' | sed -E 's/^[][ ,|(]//' | sort -u
}

_varnholt() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  case $prev in
    --format) COMPREPLY=($(compgen -W 'csv journal' -- "$cur")); return ;;
    --table) COMPREPLY=($(compgen -W 'OPTION1 CASHB1 NAMES1' -- "$cur")); return ;;
    --periods|--cash-books|--unlock|--items|--cash-book|--days|--period|--period-key|--closing-balance|--columns|\
    --record|--since|--last|--entry)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_varnholt_options "${COMP_WORDS[0]}")" -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
  compopt -o filenames 2>/dev/null
}

complete -F _varnholt varnholt varnholt-setup varnholt-report varnholt-export varnholt-reconcile varnholt-vat
